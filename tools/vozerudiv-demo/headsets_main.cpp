// The headsets' part of the demonstration (see demo_part.h): --headsets,
// through the program's HID telephony layer, with no engine.

#include <iostream>

#include <boost/shared_ptr.hpp>

#include "brisolutils/logging.h"
#include "headsets.h"
#include "log_folder.h"

int main(int argc, char** argv) {
  // Whatever the HID layer throws past its own boundaries ends the run with
  // a message and a status, not an abort.
  try {
    boost::shared_ptr<brisol::Logging> logging = brisol::Logging::Instance();
    logging->EnableFileOutput(demo::LogFolder().wstring(), L"vozerudiv-demo", "VozeRudiv engine demonstration");
    const int status = demo::WatchHeadsetsFromCommandLine(argc, argv);
    logging->Close();
    return status;
  } catch (const std::exception& e) {
    std::cerr << "vozerudiv-demo: " << e.what() << '\n';
    return 1;
  }
}
