/* Public interface of libUpload: sends a local file or a local directory tree to a
 * directory on an FTP server.
 *
 * UL_UploadFiles runs on the caller's thread and blocks until the upload has ended.
 * Window messages and progress calls are made synchronously from inside the call.
 * Transfers use active mode (the server connects back to this host) and binary type.
 * The library keeps no state between calls except the message-box hook.
 */
#ifndef UPLOAD_UPLOAD_H
#define UPLOAD_UPLOAD_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define UL_EXPORT __attribute__((visibility("default")))

/* Result codes of UL_UploadFiles (compare by equality). */
#define UL_OK 1
#define UL_ABORTED 0 /* the host declined to overwrite a remote file, or no memory */
#define UL_E_CONNECT ((int)0x80000001)       /* bad or non-FTP URL, connect or login failed */
#define UL_E_NO_REMOTE_DIR ((int)0x80000002) /* file way: remote directory not found */
#define UL_E_TRANSFER ((int)0x80000003)      /* sending data, or the server's final reply, failed */
#define UL_E_OPEN_LOCAL ((int)0x80000004)    /* a local path cannot be opened, read or searched */
#define UL_E_CREATE_REMOTE ((int)0x80000005) /* the server refused to create the remote file */
#define UL_E_INTERNET ((int)0x80000007)      /* an FTP failure ended the directory walk */
#define UL_E_MAKE_DIR ((int)0x80000008)      /* a mirrored remote directory cannot be made */
#define UL_E_ENTER_DIR ((int)0x80000009)     /* a remote directory cannot be entered */
#define UL_E_CANCELLED ((int)0x80008001)     /* the progress callback asked to stop */

/* A host window: a structure the host owns. Sending a message calls `procedure`
 * synchronously on the uploading thread with the window itself as first argument;
 * `user` is for the host. */
typedef struct UL_HostWindow* HWND;
typedef unsigned int UINT;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef LRESULT (*UL_WindowProcedure)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
struct UL_HostWindow {
  UL_WindowProcedure procedure;
  void* user;
};

/* Window messages (WM_USER + 3300 ... + 3303). wParam is always 0. */
#define UM_UPLOAD_CONNECTING 0x10E4 /* before connecting; reply ignored */
#define UM_UPLOAD_CONNECTED 0x10E5  /* after the connection is open; reply ignored */
/* lParam: const char* remote file name. Reply 0 stops with UL_ABORTED, nonzero overwrites. */
#define UM_UPLOAD_FILE_EXISTS 0x10E6
/* lParam: const char* remote directory path. Reply 0 stops with UL_E_MAKE_DIR, nonzero
 * removes the remote directory with everything in it and creates it again. */
#define UM_UPLOAD_DIR_EXISTS 0x10E7

/* Progress: percent done (0..100) and the local file being sent (NULL when a single
 * file is sent). Called after every block, and about once a second while the library
 * waits on the server once logged in (the last percent and path again). A nonzero
 * return cancels the upload (UL_E_CANCELLED). The closing call passes 100 and NULL; its
 * return is ignored. */
typedef int (*UploadProgressProc)(float percent, const char* localFile);

/* Sends `localPath` (a file, or a directory whose whole tree is mirrored) into
 * `remoteDir` on the server named by `url` ("host", "host:port", "ftp://host[:port][/...]";
 * any path in the URL is ignored). Null texts count as empty. `errorText` must hold 1024
 * bytes; it is written only when the result is not UL_OK (an empty text unless the FTP
 * layer gave a reason) and may be NULL. The password never appears in the error text:
 * every occurrence, whatever surrounds it, in the server's words and the library's own
 * alike, is shown as "****" (four of another character that the password does not
 * hold, such as "####", where it holds '*'); a password of one or two characters
 * therefore blots those characters out wherever the text holds them.
 * `window` and `progress` may be NULL: without a window nothing is asked, remote files are
 * overwritten and refused remote directories replaced. */
UL_EXPORT int UL_UploadFiles(const char* localPath, const char* url, const char* user,
                             const char* password, const char* remoteDir, char* errorText,
                             HWND window, UploadProgressProc progress);

/* Message box: the library shows at most one per upload (the server's reply when it
 * refuses to remove a remote directory). The hook receives the text, the caption, the
 * style (0: an OK button) and `user`, and returns the button pressed (1 for OK). It is
 * called on the uploading thread and must not block for long. Without a hook (or after
 * setting NULL) the library writes "caption: text" to standard error. Process-wide. */
typedef int (*UL_MessageBoxHook)(const char* text, const char* caption, unsigned int style,
                                 void* user);
UL_EXPORT void UL_SetMessageBoxHook(UL_MessageBoxHook hook, void* user);

#ifdef __cplusplus
}
#endif

#endif /* UPLOAD_UPLOAD_H */
