// The machine listing of a server that offers it (MLST): which facts FEAT says it
// gives, and the facts of one entry from an MLST reply. The uploader uses them to tell
// a folder from a link that the server lists as one.
#pragma once

#include <string>

#include "ftp_reply.h"

namespace ul::net {

// What a FEAT reply says of MLST: offered at all, and for the facts `type` and `unique`
// whether the server knows them and whether they are on now (marked with '*').
struct MachineListing {
  bool offered = false;
  bool typeOffered = false;
  bool typeOn = false;
  bool uniqueOffered = false;
  bool uniqueOn = false;
};
MachineListing ParseFeatures(const Reply& feat);

// The facts of the entry of an MLST reply (facts names in lower case): `type` and
// `unique` as given (empty when missing), `path` the pathname after the facts. False
// when the reply holds no entry line.
struct EntryFacts {
  std::string type;
  std::string unique;
  std::string path;
};
bool ParseEntryFacts(const Reply& mlst, EntryFacts& facts);

// A type fact that names a folder: "dir", "cdir" or "pdir", in any letter case.
bool IsFolderType(const std::string& type);

}  // namespace ul::net
