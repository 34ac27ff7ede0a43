// Replacing a file without ever losing the one that was there, and without being turned against
// another file by a name planted beside it.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Writes `bytes` to a new temporary file in the folder of `path` and renames it over `path` once
// everything is on disk. The temporary file gets a fresh random name and is created exclusively
// (O_EXCL | O_NOFOLLOW), so a symbolic link or file planted under any name is never followed or
// written; a symbolic link at `path` itself is replaced, not followed. The new file keeps the
// permissions of the regular file it replaces, else those of a new file (0666 less the umask).
// On any failure the temporary file is removed, `path` is left as it was, and the result says
// why ("No space left on device"); empty on success.
std::string replaceFile(const std::string& path, std::string_view bytes);

}  // namespace platform
