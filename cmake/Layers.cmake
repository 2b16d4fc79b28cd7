# The layers of each library, bottom up, as the check of layers (CheckLayers.cmake) and
# the compile of each header on its own (ProjectLayers.cmake) read them. An entry is a
# folder of the library (. is the library's own folder, not its subfolders), then the
# folders below it that its files may use. Every layer may use the public header in
# include/. Tests, fixtures and the folders named nowhere here are not checked: they may
# look into any layer.
set(PROJECT_LAYERS_viru
  "base"
  "simd base"
  "box base simd"
  "core base simd box")
set(PROJECT_LAYERS_albumize
  "platform"
  "text"
  "picture platform text"
  ". platform text picture")
set(PROJECT_LAYERS_upload
  "platform"
  "core platform"
  ". platform core")
set(PROJECT_LAYERS_phonora
  "platform"
  "wave platform"
  "recorder platform wave"
  "player platform"
  ". platform wave recorder player")
