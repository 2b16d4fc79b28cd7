// The album generator: one object per export call, owning copies of the host's records,
// the five template texts and the six decoration bitmaps that frame every thumbnail.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "albumize.h"
#include "picture/decorations.h"
#include "picture/geometry.h"

namespace album {

class CPhotoPageConverter {
 public:
  CPhotoPageConverter() = default;
  CPhotoPageConverter(const CPhotoPageConverter&) = delete;
  CPhotoPageConverter& operator=(const CPhotoPageConverter&) = delete;
  virtual ~CPhotoPageConverter();

  // Copies the photos and the settings, loads the templates and the decoration bitmaps.
  // 1 when set up; 0 (nothing stored) for null settings, an empty list, settings from
  // which no album can be made (see SettingsAreUsable) or a template that cannot be read.
  int Setup(const PhotoQueue* photos, const AlbumSettings* settings, AlbumProgressProc progress);

  // Writes the whole album; 1 when finished, 0 when the host cancelled.
  int WriteAlbum();

  // Reads the five template files again into the template texts; 1 when all five could
  // be read, 0 when one could not (it is then empty).
  int LoadTemplates();

  // The slide page of photo index, naming albumPage as its album page.
  void WriteSlidePage(std::int32_t index, const std::string& slidePage,
                      const std::string& albumPage);

  // The browser transition filter text of photo index.
  std::string BuildTransitionFilter(std::int32_t index) const;

  // Makes photo index's picture and framed thumbnail and hands back their relative names;
  // width and height are written only when a picture was made. 0 for an index outside
  // the list, else 1.
  int MakePictureAndThumbnail(std::int32_t index, std::string& pictureName, std::string& thumbName,
                              std::int32_t& width, std::int32_t& height);

  // The rectangle of the picture box that a w x h photo fills (see PictureRect);
  // nothing happens for a null rect.
  void GetPictureRect(std::int32_t w, std::int32_t h, RaRect* rect) const;

  // Photo index's effects and mask on image (see ApplyPhotoEffects).
  RaImagePtr ApplyEffects(RaImagePtr image, std::int32_t index, RaHandle background,
                          bool* placedByMask) const;

  // The thumbnail in its shadow frame, a new image; null when no frame can be made.
  RaImagePtr AddShadowFrame(RaHandle thumbnail) const;

  // Output folder joined with name.
  std::string GetOutputPath(const std::string& name) const;
  // Photo's file title, "_", the next running number, ".jpg"; advances the counter.
  std::string MakeImageName(const std::string& photoPath);
  // Photo's file title followed by its extension.
  static std::string GetPhotoTitle(const std::string& photoPath);
  // Writes text into the output folder's file name; 1 written, 0 not created or not
  // written whole (then removed, and the album stops: see Stopped).
  int WriteOutputFile(const std::string& text, const std::string& name);
  // Makes the output folder and its "Picture", "Thumb" and "Res" folders; 1 when all exist.
  int CreateOutputFolders() const;
  // Removes the temporary files that an earlier album, stopped while it wrote a file (a
  // host killed by a signal or a size limit), left in the four folders this album writes:
  // regular files of the writer's own naming pattern only. An album written into the
  // same folder at the same moment loses the file it is writing (a failed write); two
  // such albums would replace each other's pages anyway.
  void RemoveEarlierTemporaries() const;
  // Copies the regular files of the resource folder into "Res"; always 1.
  int CopyResourceFiles();

  // The first ALBUM_FAILED_ reason met so far; 0 while everything went well, and after a
  // cancel by the host, which ends the album by the host's own choice.
  std::int32_t Failure() const { return cancelled_ ? 0 : failure_; }
  // True once a file could not be written whole: nothing later would fit either.
  bool Stopped() const { return stopped_; }

  // Read access for tests.
  const std::vector<PhotoItem>& Photos() const { return photos_; }
  const AlbumSettings* Settings() const { return settings_.get(); }
  const DecorationBitmaps& Decorations() const { return decorations_; }

 private:
  void ReleaseData();
  void Fail(std::int32_t reason) {
    if (failure_ == 0) failure_ = reason;
  }
  void ReportProgress(float percent, bool& cancelled) const;
  PictureBox Box() const;
  // The fitted photo, effects and background of a photo that is not blank; null when
  // the photo does not load.
  RaImagePtr MakePicture(std::int32_t index);
  // Scales, pads and frames the thumbnail of picture and saves it at path; false when
  // no file was written (no thumbnail could be made, or the file could not be written,
  // which is also noted as a failure).
  bool SaveThumbnail(RaHandle picture, const std::string& path);
  // Saves image as a JPEG file at path; false when it was not written, which is noted as
  // a failure and, for a file not written whole, stops the album (see Stopped).
  bool SaveJpeg(RaHandle image, const std::string& path);

  std::vector<PhotoItem> photos_;
  std::unique_ptr<AlbumSettings> settings_;
  AlbumProgressProc progress_ = nullptr;
  std::int32_t imageCounter_ = 0;
  std::string albumTemplate_;
  std::string slideTemplate_;
  std::string thumbTemplate_;
  std::string albumListTemplate_;
  std::string slideListTemplate_;
  DecorationBitmaps decorations_;
  std::int32_t failure_ = 0;
  bool stopped_ = false;
  bool cancelled_ = false;
};

// Settings from which an album of photoCount photos can be made: page size at least 1
// and within 32 bits; a picture box and a framed thumbnail box (10 pixels larger) that the
// bitmap layer can make and save as JPEG; an output folder that is not empty (an empty one
// would put the album at the root); page prefixes that make working links (no '/', '\',
// '#', '?', '%', quote or control byte, well-formed UTF-8, no leading blank, no leading URL
// scheme such as "C:"), that make page names of at most 255 bytes for every page of the
// album, and that cannot give an album page and a slide page the same name.
bool SettingsAreUsable(const AlbumSettings& settings, std::uint32_t photoCount);

// Pointer to element i of the host's queue, found through front and the block map.
const PhotoItem* LocateQueueElement(const PhotoQueue& queue, std::uint32_t i);

// prefix, number in decimal, ".htm".
std::string MakePageName(std::int32_t number, const std::string& prefix);

// A page name as the pages and scripts link it, written like a picture name (see
// UrlEncodeName): a browser resolves it back to the file's bytes whatever code page the
// templates declare, and no '&' in it can be read as a character reference.
std::string PageLink(const std::string& pageName);

// Removes what stands at path, unless it is a folder or a symbolic link (a link is the
// host's own doing); nothing happens when nothing stands there. Used where this album
// writes no file at a name at which an earlier album's file would pass for its own.
void RemoveStaleFile(const std::string& path);

// Whole content of a regular file up to its first zero byte; nothing when it cannot be
// read (an empty path, a missing file, a folder, a FIFO or device, a read error). Throws
// AlbumTextTooLarge for a file larger than any album text may be.
std::optional<std::string> ReadTextFile(const std::string& path);

}  // namespace album
