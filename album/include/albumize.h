/* Public interface of libAlbumize: turns a list of photos into a static web album.
 *
 * The library has one entry point, ConvertPhoto2HtmlPage. It runs on the caller's thread,
 * keeps nothing between calls and always returns 1. The records below cross the export
 * byte for byte: their sizes and offsets are fixed and checked at compile time. Text fields
 * are 260 bytes of 8-bit text; a field without a terminating zero is read as its 260 bytes.
 *
 * This header is valid C (C11) and C++.
 */
#ifndef ALBUMIZE_H
#define ALBUMIZE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define ALBUM_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
extern "C" {
#else
#define ALBUM_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

#define ALBUM_EXPORT __attribute__((visibility("default")))

#define ALBUM_TEXT_SIZE 260

/* One photo of the album, in album order. Fields the library does not read keep their
 * places so that a host's records can be passed unchanged. */
typedef struct PhotoItem {
  char path[ALBUM_TEXT_SIZE];           /* photo image file */
  char caption[ALBUM_TEXT_SIZE];        /* caption of the thumbnail cell */
  char transitionName[ALBUM_TEXT_SIZE]; /* transition family, any letter case */
  uint8_t transitionVariant;            /* variant code of the family */
  uint8_t reserved0[3];
  int32_t transitionDuration; /* written into the transition filter text */
  int32_t autoTime;           /* slide show time of the slide */
  uint8_t blank;              /* nonzero: a plain slide of backColor */
  uint8_t reserved1[3];
  uint32_t backColor;                  /* background and rotation fill colour */
  char backImagePath[ALBUM_TEXT_SIZE]; /* background image; empty: plain backColor */
  int32_t rotateAngle;                 /* degrees clockwise, 0: none; the whole turned
                                        * photo is fitted into the box and centred */
  uint8_t flipFlags;                   /* bit 0 and bit 4 each ask for one flip */
  uint8_t reserved2[3];
  int32_t brightness; /* applied with contrast when both in -100..100 */
  int32_t contrast;
  int32_t colorTone; /* applied when in -100..100 */
  uint8_t reserved3[520];
  char maskPath[ALBUM_TEXT_SIZE]; /* mask image; empty: no mask */
  uint8_t reserved4[1156];
} PhotoItem;

/* The settings of one album. */
typedef struct AlbumSettings {
  char albumTemplatePath[ALBUM_TEXT_SIZE];     /* album page template */
  char slideTemplatePath[ALBUM_TEXT_SIZE];     /* slide page template */
  char thumbTemplatePath[ALBUM_TEXT_SIZE];     /* thumbnail cell template */
  char albumListTemplatePath[ALBUM_TEXT_SIZE]; /* "albumlist.js" template */
  char slideListTemplatePath[ALBUM_TEXT_SIZE]; /* "slidelist.js" template */
  char resourceFolder[ALBUM_TEXT_SIZE];        /* files copied into the output's "Res" */
  uint32_t rows;                               /* thumbnail rows per album page, >= 1 */
  uint32_t columns;                            /* thumbnails per row, >= 1 */
  int32_t pictureWidth;                        /* picture box, sides 1..65500 (the */
  int32_t pictureHeight;                       /* JPEG limit), at most 1 << 26 pixels */
  uint32_t thumbWidth;                         /* thumbnail box, sides 1..65490, and */
  uint32_t thumbHeight;                        /* (w + 10) x (h + 10) at most 1 << 26 */
  char outputFolder[ALBUM_TEXT_SIZE];          /* receives the album; must not be empty */
  char albumPagePrefix[ALBUM_TEXT_SIZE];       /* file name prefixes of the pages, UTF-8 */
  char slidePagePrefix[ALBUM_TEXT_SIZE];       /* (see ALBUM_FAILED_SETTINGS) */
  char albumTitle[ALBUM_TEXT_SIZE];
  int32_t enableTransitions; /* flags: nonzero is set */
  int32_t keepOriginal;
  int32_t fixedThumbFrame;
  char homePage[ALBUM_TEXT_SIZE];
  char homeUrl[ALBUM_TEXT_SIZE];
} AlbumSettings;

/* The host's double-ended queue of PhotoItem pointers as it lies in memory: elements sit in
 * blocks of ALBUM_QUEUE_BLOCK_SLOTS pointers, and a map lists the blocks in order. Only
 * frontBlock, front, frontMapEntry and count are read. */
#define ALBUM_QUEUE_BLOCK_SLOTS 1024u

typedef struct PhotoQueue {
  void* reserved0;            /* the host container's own bookkeeping */
  PhotoItem** frontBlock;     /* slot 0 of the block holding the first element */
  PhotoItem** frontBlockEnd;  /* just past that block's last slot */
  PhotoItem** front;          /* the slot holding the first element */
  PhotoItem*** frontMapEntry; /* the map entry holding frontBlock */
  void* backIterator[4];      /* the position after the last element; not read */
  PhotoItem*** map;           /* not read */
  size_t mapSize;             /* not read */
  uint32_t count;             /* number of elements */
} PhotoQueue;

/* Progress and failure. The callback runs on the caller's thread, with a reserved
 * second argument of 0, in exactly this order (never when progress is null):
 *   - before photo i (0, 1, ... count - 1): percent i * 100 / count, computed in double
 *     and passed as float, so the first call carries 0;
 *   - when the number of photos is not a multiple of columns: one more call with 100
 *     for the first empty cell of the album's last row, before the last album page is
 *     written;
 *   - after everything was written: 100 once more, whose result is ignored.
 * So an album whose last row is not full gets two calls with 100; 7 photos in rows of
 * 3 give 0, 14.29, 28.57, 42.86, 57.14, 71.43, 85.71, 100, 100. A nonzero result of any
 * call but the last cancels at once: the files written so far stay, nothing more
 * comes, not even the last call.
 *
 * An album that cannot be written whole never gets that closing call with 100. Its last
 * call carries ALBUM_PROGRESS_FAILED as the percent and one of the ALBUM_FAILED_ reasons
 * as the second argument; the result of that call is ignored. Files written before stay.
 * Every output file is written under a temporary name in its folder and renamed over
 * its own name only when whole, so no page, script, picture or resource copy is ever
 * seen half-written, and whatever stood at the name (a FIFO, a device, a link) is
 * replaced, never opened. A file that could not be written leaves no temporary file,
 * and whatever an earlier album left at its name is removed (a folder or a symbolic
 * link there stays). A process killed while it writes a file leaves that file's
 * temporary (".album-" + 16 hex digits + ".tmp"); each album removes such regular
 * files from the four folders it writes (the output folder, "Picture", "Thumb", "Res")
 * once they are made, so two albums must not be written into one folder at the same
 * time. A cancel by the host is no failure and gets no such call. */
typedef int (*AlbumProgressProc)(float percent, int reserved);

#define ALBUM_PROGRESS_FAILED (-1.0f)
/* Unusable settings (see AlbumSettings: a page size of 0 or beyond 32 bits, boxes the
 * bitmap layer cannot make or save, an empty output folder, a page prefix that cannot
 * make a working link or a page name, page prefixes that can give an album page and a
 * slide page the same name): refused before anything is read or written.
 *
 * A page is named prefix + decimal number (no leading zeros) + ".htm". The pages' links
 * and the scripts' strings carry that name with '&' and the bytes from 0x80 up written as
 * %XX (as picture names are), so that no '&' is read as a character reference and a
 * browser finds the page whatever code page the templates declare; every other byte goes
 * in as it is. A prefix is refused when it
 *   - holds '/', '\\', '#', '?', '%', '"', '\'', a control byte (0x00-0x1F, 0x7F) or bytes
 *     that are not well-formed UTF-8;
 *   - starts with a blank (a browser strips it from a link);
 *   - starts like a URL scheme: an ASCII letter, then ASCII letters, digits, '+', '-' or
 *     '.', then ':' ("C:x", "http:", "a.b:"), which makes the link absolute;
 *   - makes a page name longer than 255 bytes for one of the album's pages (the album
 *     prefix with the number of its last album page, the slide prefix with that of its
 *     last photo).
 * Every other prefix makes links that work, in an attribute or a script string of the
 * templates ("x y:" and "1:" are no schemes). The two prefixes clash when they are equal,
 * or when one is the other followed by digits that do not start with 0 (album prefix "s1"
 * and slide prefix "s" both make "s10.htm"; "s0" and "s" never meet); page names are
 * compared as bytes. */
#define ALBUM_FAILED_SETTINGS 1
/* The output folder or its "Picture", "Thumb" or "Res" folder cannot be made (only the
 * last level is made): nothing else is done. */
#define ALBUM_FAILED_OUTPUT_FOLDER 2
/* A file could not be created (a name too long, a folder in its way: it is skipped and
 * the album goes on) or not written whole (the album stops there, as on a full disk). */
#define ALBUM_FAILED_WRITE 3
/* A template, page or script would be larger than 64 MiB (for example a template that
 * holds a placeholder thousands of times): the album stops there. */
#define ALBUM_FAILED_TOO_LARGE 4
/* Memory ran out: the album stops there. */
#define ALBUM_FAILED_MEMORY 5
/* One of the five template files cannot be read (an empty path, a missing file, a folder,
 * a FIFO or device, a read error); an empty file is a template like any other. Found
 * before anything is written, when the templates are first read; found when they are
 * read again after the folders were made, nothing more is written. */
#define ALBUM_FAILED_TEMPLATE 6

/* Writes the album described by settings for the photos of the queue into
 * settings->outputFolder. settings may be null and photos may be null or empty: nothing is
 * written then; progress may be null. Returns 1 in every case; failures are reported to
 * progress (see AlbumProgressProc). The photo records and the settings are copied before
 * the first progress call.
 *
 * Output, all in the output folder (which is made, its parent must exist): album page p
 * (p = 0, 1, ...) as albumPagePrefix + p + ".htm"; the slide page of photo i (over the
 * whole album) as slidePagePrefix + i + ".htm"; "albumlist.js" and "slidelist.js"; the
 * picture of each photo in "Picture" and its framed thumbnail in "Thumb", both JPEG at
 * quality 100 under the same name; and copies of the regular files directly inside
 * resourceFolder in "Res". Existing files of those names are replaced; a replaced regular
 * file keeps its permission bits and, where the process may set them (as root), its
 * owner and group; a new file, a resource copy too, gets 0666 less the umask.
 *
 * Pictures. Each photo is fitted into the picture box (never enlarged) and centred on the
 * background; colours are 0x00BBGGRR. A mask is read as grey levels (white shows the
 * photo). Resampling is Lanczos-3. A photo or background with an embedded colour profile
 * (JPEG APP2, PNG iCCP; RGB, grey or, for a CMYK JPEG, CMYK) is converted to sRGB as it
 * loads (relative colorimetric), and pictures and thumbnails are saved untagged, which
 * browsers take as sRGB; a profile that cannot be read or does not fit the pixels is
 * ignored, and a mask keeps its stored levels.
 *
 * Picture and thumbnail files are named with the photo's file title, "_", the running
 * number (from 1, one per photo) and ".jpg". Only '/' separates folders in a photo path
 * (a backslash or a colon is a byte of the title). Control bytes, '\\' and the characters
 * Windows forbids in file names ('"', '*', ':', '<', '>', '?', '|') become '_', and a title is
 * shortened (never inside a UTF-8 character) so that the name fits in 255 bytes. In the
 * pages and scripts these names are written as relative URLs: '%', '#', '&' and bytes
 * from 0x80 up as %XX, so that a browser finds the file whatever code page the templates
 * declare.
 *
 * Templates. Each of the five template files is read whole (up to a first zero byte,
 * bytes as they are) and its placeholders are replaced, in the order listed, every
 * occurrence, comparing bytes exactly; values go in as they are, not escaped, and a
 * value holding a placeholder listed later in the same text is filled in then.
 *   album page (albumTemplatePath), one per page p of T pages:
 *     <&ALBUM_TITLE&>  albumTitle
 *     <&HOME_PAGE&>    homePage
 *     <&HOME_URL&>     homeUrl
 *     <&THUMB_TABLE&>  the page's thumbnail table: per row "<tr>", then per photo
 *                      "<td>" + the filled thumbnail cell + "</td>", then "</tr>"; no
 *                      empty cells or rows
 *     <&INDEX_INIT&>   "var index = " + p (0 for the first page)
 *     <&PAGE_INFO&>    "Page " + (p + 1) + " / Total " + T
 *   thumbnail cell (thumbTemplatePath), one per photo:
 *     <&THUMB_NAME&>    "Thumb" + two backslashes + the image name as a URL
 *     <&THUMB_CAPTION&> the photo's caption
 *     <&LINK_SLIDE&>    the photo's slide page name as a URL (see ALBUM_FAILED_SETTINGS),
 *                       e.g. "slide4.htm"
 *     <&THUMB_WIDTH&>   thumbWidth in decimal
 *     <&THUMB_SIZE&>    the saved picture's width + "*" + height, e.g. "640*480";
 *                       "0*0" when no picture was made
 *   slide page (slideTemplatePath), one per photo i:
 *     <&THUMB_TITLE&>   the photo's file name with its extension, with '&', '"', '<',
 *                       '>' and control bytes as character references
 *     <&INDEX_INIT&>    "var index = " + i
 *     <&HOME_ALBUM&>    the name of the album page that holds the photo, as a URL
 *     <&DURATION_INIT&> "var autotime=" + autoTime
 *   "albumlist.js" (albumListTemplatePath):
 *     <&ALBUMS_DEFINITION&> var albums = new Array("album0.htm","album1.htm"); (page
 *                       names as URLs)
 *   "slidelist.js" (slideListTemplatePath):
 *     <&SLIDES_DEFINITION&> var slides = new Array( new Array("Picture\\a_1.jpg",
 *                       "<filter>", "slide0.htm" ),<LF><TAB> new Array(...)); one entry
 *                       per photo: its picture name ("Picture" + two backslashes + the
 *                       name as a URL), its transition filter text (a
 *                       progid:DXImageTransform.Microsoft... string chosen by
 *                       transitionName and transitionVariant) and its slide page name
 *                       as a URL
 *     <&ENABLE_TRANS&>  "1" when enableTransitions is set, else "0"
 * A template that cannot be read stops the album before anything is written
 * (ALBUM_FAILED_TEMPLATE); an empty template file gives empty pages or cells.
 *
 * Thumbnail frame. Every thumbnail is saved in a frame 10 pixels larger: a 5-pixel white
 * margin, with a drop shadow along the bottom and the right made of six decoration
 * bitmaps. They are read once per call from the folder "Resource" beside the host
 * executable (the folder of /proc/self/exe, not of this library); the folder's and the
 * files' names are matched without regard to ASCII case. Any image file the library
 * reads will do (BMP, PNG, JPEG or GIF, recognised by content; alpha is composed onto
 * white). For a W x H thumbnail placed at (5, 5) of the frame:
 *   "Horizon.bmp"       tile of the 5-pixel bottom strip at (5, H + 5), repeated left to
 *                       right, its width the step (the last tile cut)
 *   "Vert.bmp"          tile of the 5-pixel right strip at (W + 5, 5), repeated top to
 *                       bottom, its height the step
 *   "leftbottom.bmp"    drawn at (4, H + 5), over the strips
 *   "rightbottom.bmp"   at (W + 3, H + 5)
 *   "rightbottomup.bmp" at (W + 5, H + 2)
 *   "righttop.bmp"      at (W + 5, 1)
 * The four end pieces are drawn at their own sizes, clipped by the frame (the sample
 * data uses 5 x 5, 7 x 5, 5 x 3 and 5 x 4 pixels, and tiles of 16 x 5 and 5 x 16).
 * A bitmap that is missing or unreadable is left out, unreported; the strips start out
 * black, so without "Horizon.bmp" and "Vert.bmp" the bottom and right of every frame
 * come out as solid black bars.
 *
 * Photos may be JPEG, PNG, BMP (OS/2 and Windows headers, bit fields, RLE4 and RLE8) or
 * GIF (its first frame alone), recognised by content, not by name.
 * A photo that cannot be read (missing, not a JPEG, PNG, BMP or GIF, damaged, larger than
 * 65535 pixels a side or 2^26 pixels, or asking for far more work than its data holds)
 * is no failure: it still takes its running number and gets its slide page, its
 * slidelist.js entry and its thumbnail cell, which link its picture and thumbnail names;
 * its size text is "0*0". No picture or thumbnail file is written for it, and any file
 * an earlier album left at those two names is removed, so the links show nothing rather
 * than another photo (a symbolic link there is left as it is). */
ALBUM_EXPORT int ConvertPhoto2HtmlPage(PhotoQueue* photos, const AlbumSettings* settings,
                                       AlbumProgressProc progress);

/* Number of map entries that AlbumQueueFromArray needs for count photos. */
#define ALBUM_QUEUE_MAP_ENTRIES(count) \
  (((count) + ALBUM_QUEUE_BLOCK_SLOTS - 1u) / ALBUM_QUEUE_BLOCK_SLOTS)

/* Builds a queue over the host's array items[0..count): the array itself serves as the
 * blocks, and map, which must hold ALBUM_QUEUE_MAP_ENTRIES(count) entries, lists them.
 * Nothing is allocated; items and map must outlive the queue. */
static inline void AlbumQueueFromArray(PhotoQueue* queue, PhotoItem** items, uint32_t count,
                                       PhotoItem*** map) {
  uint32_t blocks = ALBUM_QUEUE_MAP_ENTRIES(count);
  uint32_t b;
  for (b = 0; b < blocks; ++b) map[b] = items + (size_t)b * ALBUM_QUEUE_BLOCK_SLOTS;
  queue->reserved0 = NULL;
  queue->frontBlock = items;
  queue->frontBlockEnd = NULL; /* not read */
  queue->front = items;
  queue->frontMapEntry = map;
  queue->backIterator[0] = queue->backIterator[1] = NULL;
  queue->backIterator[2] = queue->backIterator[3] = NULL;
  queue->map = map;
  queue->mapSize = blocks;
  queue->count = count;
}

ALBUM_STATIC_ASSERT(sizeof(PhotoItem) == 3016, "PhotoItem is 3016 bytes");
ALBUM_STATIC_ASSERT(offsetof(PhotoItem, caption) == 260, "PhotoItem layout");
ALBUM_STATIC_ASSERT(offsetof(PhotoItem, transitionName) == 520, "PhotoItem layout");
ALBUM_STATIC_ASSERT(offsetof(PhotoItem, transitionVariant) == 780, "PhotoItem layout");
ALBUM_STATIC_ASSERT(offsetof(PhotoItem, transitionDuration) == 784, "PhotoItem layout");
ALBUM_STATIC_ASSERT(offsetof(PhotoItem, autoTime) == 788, "PhotoItem layout");
ALBUM_STATIC_ASSERT(offsetof(PhotoItem, blank) == 792, "PhotoItem layout");
ALBUM_STATIC_ASSERT(offsetof(PhotoItem, backColor) == 796, "PhotoItem layout");
ALBUM_STATIC_ASSERT(offsetof(PhotoItem, backImagePath) == 800, "PhotoItem layout");
ALBUM_STATIC_ASSERT(offsetof(PhotoItem, rotateAngle) == 1060, "PhotoItem layout");
ALBUM_STATIC_ASSERT(offsetof(PhotoItem, flipFlags) == 1064, "PhotoItem layout");
ALBUM_STATIC_ASSERT(offsetof(PhotoItem, brightness) == 1068, "PhotoItem layout");
ALBUM_STATIC_ASSERT(offsetof(PhotoItem, contrast) == 1072, "PhotoItem layout");
ALBUM_STATIC_ASSERT(offsetof(PhotoItem, colorTone) == 1076, "PhotoItem layout");
ALBUM_STATIC_ASSERT(offsetof(PhotoItem, maskPath) == 1600, "PhotoItem layout");

ALBUM_STATIC_ASSERT(sizeof(AlbumSettings) == 3156, "AlbumSettings is 3156 bytes");
ALBUM_STATIC_ASSERT(offsetof(AlbumSettings, slideTemplatePath) == 260, "AlbumSettings layout");
ALBUM_STATIC_ASSERT(offsetof(AlbumSettings, thumbTemplatePath) == 520, "AlbumSettings layout");
ALBUM_STATIC_ASSERT(offsetof(AlbumSettings, albumListTemplatePath) == 780, "AlbumSettings layout");
ALBUM_STATIC_ASSERT(offsetof(AlbumSettings, slideListTemplatePath) == 1040, "AlbumSettings layout");
ALBUM_STATIC_ASSERT(offsetof(AlbumSettings, resourceFolder) == 1300, "AlbumSettings layout");
ALBUM_STATIC_ASSERT(offsetof(AlbumSettings, rows) == 1560, "AlbumSettings layout");
ALBUM_STATIC_ASSERT(offsetof(AlbumSettings, columns) == 1564, "AlbumSettings layout");
ALBUM_STATIC_ASSERT(offsetof(AlbumSettings, pictureWidth) == 1568, "AlbumSettings layout");
ALBUM_STATIC_ASSERT(offsetof(AlbumSettings, pictureHeight) == 1572, "AlbumSettings layout");
ALBUM_STATIC_ASSERT(offsetof(AlbumSettings, thumbWidth) == 1576, "AlbumSettings layout");
ALBUM_STATIC_ASSERT(offsetof(AlbumSettings, thumbHeight) == 1580, "AlbumSettings layout");
ALBUM_STATIC_ASSERT(offsetof(AlbumSettings, outputFolder) == 1584, "AlbumSettings layout");
ALBUM_STATIC_ASSERT(offsetof(AlbumSettings, albumPagePrefix) == 1844, "AlbumSettings layout");
ALBUM_STATIC_ASSERT(offsetof(AlbumSettings, slidePagePrefix) == 2104, "AlbumSettings layout");
ALBUM_STATIC_ASSERT(offsetof(AlbumSettings, albumTitle) == 2364, "AlbumSettings layout");
ALBUM_STATIC_ASSERT(offsetof(AlbumSettings, enableTransitions) == 2624, "AlbumSettings layout");
ALBUM_STATIC_ASSERT(offsetof(AlbumSettings, keepOriginal) == 2628, "AlbumSettings layout");
ALBUM_STATIC_ASSERT(offsetof(AlbumSettings, fixedThumbFrame) == 2632, "AlbumSettings layout");
ALBUM_STATIC_ASSERT(offsetof(AlbumSettings, homePage) == 2636, "AlbumSettings layout");
ALBUM_STATIC_ASSERT(offsetof(AlbumSettings, homeUrl) == 2896, "AlbumSettings layout");

/* The queue keeps its shape with native pointers: 4-byte slots on 32-bit hosts (the
 * original layout), 8-byte slots on 64-bit hosts. */
#define ALBUM_QUEUE_OFFSET(slot) ((slot) * sizeof(void*))
ALBUM_STATIC_ASSERT(sizeof(void*) == 4 || sizeof(void*) == 8, "32-bit or 64-bit host");
ALBUM_STATIC_ASSERT(offsetof(PhotoQueue, frontBlock) == ALBUM_QUEUE_OFFSET(1), "PhotoQueue layout");
ALBUM_STATIC_ASSERT(offsetof(PhotoQueue, frontBlockEnd) == ALBUM_QUEUE_OFFSET(2),
                    "PhotoQueue layout");
ALBUM_STATIC_ASSERT(offsetof(PhotoQueue, front) == ALBUM_QUEUE_OFFSET(3), "PhotoQueue layout");
ALBUM_STATIC_ASSERT(offsetof(PhotoQueue, frontMapEntry) == ALBUM_QUEUE_OFFSET(4),
                    "PhotoQueue layout");
ALBUM_STATIC_ASSERT(offsetof(PhotoQueue, map) == ALBUM_QUEUE_OFFSET(9), "PhotoQueue layout");
ALBUM_STATIC_ASSERT(offsetof(PhotoQueue, mapSize) == ALBUM_QUEUE_OFFSET(10), "PhotoQueue layout");
ALBUM_STATIC_ASSERT(offsetof(PhotoQueue, count) == ALBUM_QUEUE_OFFSET(11), "PhotoQueue layout");
ALBUM_STATIC_ASSERT(sizeof(void*) != 4 ||
                        (offsetof(PhotoQueue, count) == 44 && sizeof(PhotoQueue) == 48),
                    "32-bit PhotoQueue: count at 44");
ALBUM_STATIC_ASSERT(sizeof(void*) != 8 ||
                        (offsetof(PhotoQueue, count) == 88 && sizeof(PhotoQueue) == 96),
                    "64-bit PhotoQueue: count at 88");

#ifdef __cplusplus
}
#endif

#endif /* ALBUMIZE_H */
