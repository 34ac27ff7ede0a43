// configdb: builds the configuration database from its CSV source, and exports it back.
//   configdb build <csv> <out.mdb> [--password P]
//   configdb export <in.mdb> <out.csv> [--password P]
// Without --password the configuration database's own password is used; --password "" means none.
#include <cstdio>
#include <string>
#include <vector>

#include "tool/config_builder/commands.h"
#include "tool/model/config_database/config_db.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: configdb build <csv> <out.mdb> [--password P]\n"
               "       configdb export <in.mdb> <out.csv> [--password P]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() != 3 && !(args.size() == 5 && args[3] == "--password")) return Usage();
  const std::string password = args.size() == 5 ? args[4] : configdb::kDatabasePassword;

  configdb::CommandResult result;
  if (args[0] == "build") {
    result = configdb::BuildDatabase(args[1], args[2], password);
  } else if (args[0] == "export") {
    result = configdb::ExportDatabase(args[1], args[2], password);
  } else {
    return Usage();
  }
  if (!result.ok) {
    std::fprintf(stderr, "configdb: %s\n", result.error.c_str());
    return 1;
  }
  return 0;
}
