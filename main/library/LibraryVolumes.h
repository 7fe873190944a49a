#pragma once
// Where the DJ programs' volumes live on this computer: the mounted external drives (whose
// roots may hold a Serato database, and whose names Traktor writes in front of a path),
// the name of the volume that holds "/", and the folder drives are mounted in.
#include <string>
#include <vector>

#include "main/library/LibraryNames.h"

namespace cratel::LibraryVolumes {

// Mount points of the external drives, as the index sees them (volumes::externalVolumes).
std::vector<std::string> mountedDrives();
// The label of the file system mounted at "/", else "Macintosh HD".
std::string bootVolumeName();
// "/run/media/<user>" when that folder exists, else "/media/<user>".
std::string defaultFolder();
// All three, as the Traktor reader takes them.
LibraryNames::VolumeNames current();

}  // namespace cratel::LibraryVolumes
