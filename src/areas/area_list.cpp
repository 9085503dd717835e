/*
 * Defines the shared area list and derives an area's catalogue path.
 */
#include "areas/area_list.h"

#include "config/config.h"

StrList<area_rec> area_list;

std::string tly_area_catalogue(const area_rec& area) {
  return area.filesbbs.empty() ? area.path + tly_filesbbs() : area.filesbbs;
}
