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
#define UL_E_CONNECT ((int)0x80000001) /* bad or non-FTP URL, connect or login failed */
/* The remote directory cannot be entered (file way), or a relative one cannot be resolved
 * from the login directory. */
#define UL_E_NO_REMOTE_DIR ((int)0x80000002)
/* Sending data failed, or the server rejected the file after its last byte. */
#define UL_E_TRANSFER ((int)0x80000003)
/* A local file or directory cannot be opened, read or searched, or the local path does
 * not exist; the error text names the path. */
#define UL_E_OPEN_LOCAL ((int)0x80000004)
/* The server refused STOR, or its data connection did not come (from its own address). */
#define UL_E_CREATE_REMOTE ((int)0x80000005)
#define UL_E_INTERNET ((int)0x80000007) /* an FTP failure ended the directory walk */
/* A remote directory cannot be made or replaced, or the host answered 0 to
 * UM_UPLOAD_DIR_EXISTS (the error text says the host declined). */
#define UL_E_MAKE_DIR ((int)0x80000008)
/* A remote directory that is to receive a file cannot be entered. */
#define UL_E_ENTER_DIR ((int)0x80000009)
#define UL_E_CANCELLED ((int)0x80008001) /* the progress callback asked to stop */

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
/* lParam: const char* remote file name. Reply 0 stops with UL_ABORTED, nonzero overwrites.
 * Only the server's word makes a name absent:
 *   - a name the directory's listing shows exactly, or that this upload has already sent
 *     into that directory, exists: the host is asked at once;
 *   - any other name is asked about on the server before its STOR: SIZE, then MDTM (213
 *     means it exists); a 550 means "absent" only when its text, the name aside in every
 *     form the server echoes it, is the server's answer for a name that cannot exist
 *     (learned once per session by asking about a random name), and only from a verb that
 *     has answered 213 for a file known to exist (one this upload sent or a listing
 *     showed; checked once per session); until then the next verb, and last a LIST of the
 *     name, must agree; any other answer, or none, counts as existing and the host is
 *     asked;
 *   - in a directory this upload created (empty when made) only a name that could fold
 *     onto one already sent there (ASCII case, final dots and blanks) is asked about on
 *     the server, and every name once it or any name sent there holds a non-ASCII byte
 *     (servers fold NFC and NFD, "ß" and "ss", the Kelvin sign and "k"); the others need
 *     no round trip.
 * What a server can still hide: a server that answers "no such file" for a name that
 * exists (with its usual text), that lists nothing and gives one and the same 550 to SIZE
 * and MDTM for every name (a refusal of the commands themselves, as a drop box whose
 * uploads may not be read), or that takes two names for one file while answering SIZE and MDTM for
 * the second with its usual "no such file": that file is replaced without a question. A server that
 * answers MKD with success for a directory that already existed: its names are then
 * treated as those of a new, empty directory. */
#define UM_UPLOAD_FILE_EXISTS 0x10E6
/* lParam: const char* remote directory path. Reply 0 stops with UL_E_MAKE_DIR, nonzero
 * removes the remote directory with everything in it and creates it again.
 * Replacing a remote directory (the host said yes, or no window): every directory entry is
 * first deleted as a file (DELE), which removes a link itself and fails on a real
 * directory; only a real directory is entered, by its bare name, and only after PWD
 * confirms that the server put the client exactly there. Everything is deleted by name
 * relative to that directory, listed with LIST -a (plain LIST where refused). Where the
 * server gives facts (FEAT names MLST), a directory that refused DELE is entered only
 * when its facts agree: its type is a directory, MLST . inside it names the path it was
 * entered by, and its unique fact, where given, is the one its parent shows. A name with
 * '*', '?', '[' or '{', a directory the server resolves elsewhere, or facts that disagree
 * stop the replacement with UL_E_MAKE_DIR and say why, naming the entry. The work is
 * bounded: 256 levels, 200,000 entries, 16 MiB of subdirectory names waiting. A server
 * without facts (no MLST), or whose facts inside a link name the path through it, that
 * lists a link to a directory as a directory and also refuses to delete that link with DELE while
 * letting the user delete inside its target can still hide it: the link is then entered and what it
 * points to is emptied as far as the server allows. */
#define UM_UPLOAD_DIR_EXISTS 0x10E7

/* Progress: percent done (0..100) and the local file being sent. Called after every
 * 1024-byte block: file way, percent of the file and NULL; directory way, percent of the
 * tree's bytes and the file's path. Once logged in, also at least about once a second
 * while the library waits on the server for anything (a reply, a listing, the server's
 * data connection, room to send, the final reply), with the last percent and path
 * (before a file's first block: that file's path; NULL before the first file and in the
 * file way). The closing call passes 100 and NULL; its return is ignored. A nonzero
 * return from any other call cancels the upload: UL_UploadFiles returns UL_E_CANCELLED
 * within about 2 s whatever the server does (the blocks already let through still go
 * out as the end of that file). */
typedef int (*UploadProgressProc)(float percent, const char* localFile);

/* Sends `localPath` (a file, or a directory whose whole tree is mirrored) into
 * `remoteDir` on the server named by `url` ("host", "host:port", "ftp://host[:port][/...]";
 * any path in the URL is ignored; port 21 by default). A relative or empty `remoteDir` is
 * taken from the login directory, which the server must name in a quoted, absolute PWD
 * reply. Null texts count as empty. `errorText` must hold 1024 bytes; it is written only
 * when the result is not UL_OK (the reason for the code returned: the server's reply, or
 * a sentence of the library with the path concerned; an empty text when there is none,
 * as for a declined file or a cancel after a block; a cancel while the library waits on
 * the server says so) and may be NULL. The password never appears in the error text:
 * every occurrence, whatever surrounds it, in the server's words and the library's own
 * alike, is shown as "****" (four of another character that the password does not hold,
 * such as "####", where it holds '*'); a password of one or two characters therefore
 * blots those characters out wherever the text holds them. `window` and `progress` may be NULL:
 * without a window nothing is asked, remote files are overwritten and refused remote
 * directories replaced.
 *
 * Bounds and waits: connecting 20 s (no progress call before the server accepts the
 * login); each reply of the
 * server 60 s (preliminary 1xx replies do not extend it); the server's connection back
 * 20 s; each wait on a data connection 60 s, and after the first 60 s a transfer must
 * average 1 KiB/s; a directory's listing 16 MiB and 120 s in all, the plain LIST tried
 * after a failed LIST -a included (past either only its data connection is cut, and the
 * names are asked about one by one); the goodbye (QUIT) at
 * the end 1.5 s; after a cancel about 2 s.
 *
 * Other rules:
 *   - Active mode only (PORT, EPRT for IPv6), binary type, one listener per session; a
 *     data connection is taken only from the server's own address.
 *   - Local files are sent in name order, each with the length it had when its upload
 *     began (a file that shrinks meanwhile fails with UL_E_OPEN_LOCAL). Links to files
 *     are sent as the file; links to directories, FIFOs and devices are not sent. Paths
 *     longer than PATH_MAX work.
 *   - Local names beginning with '~' or '-' go to the server as "./name". */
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
