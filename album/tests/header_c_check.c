/* The public header must compile as C, with its layout checks. */
#include "albumize.h"

int album_header_c_check(void) {
  PhotoItem* items[1] = {0};
  PhotoItem** map[1];
  PhotoQueue queue;
  AlbumQueueFromArray(&queue, items, 1, map);
  return (int)queue.count;
}
