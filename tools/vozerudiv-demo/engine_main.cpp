// The engine's part of the demonstration (see demo_part.h): every mode that
// signs in, searches the address books or fills the sign-in dialog, as
// vozerudiv-demo hands it the command line.

#include <iostream>
#include <string>

#include <boost/shared_ptr.hpp>

#include "brisolutils/logging.h"
#include "address_book.h"
#include "log_folder.h"
#include "sign_in.h"

int main(int argc, char** argv) {
  // Whatever the engine throws past its own boundaries ends the run with
  // a message and a status, not an abort.
  try {
    boost::shared_ptr<brisol::Logging> logging = brisol::Logging::Instance();
    logging->EnableFileOutput(demo::LogFolder().wstring(), L"vozerudiv-demo", "VozeRudiv engine demonstration");
    const std::string command = argc > 1 ? argv[1] : "";
    const int status = command == "--prefill-sign-in" ? demo::PrefillSignInFromCommandLine(argc, argv)
                       : command == "--address-book" || command == "--address-book-number"
                           ? demo::SearchAddressBooksFromCommandLine(argc, argv)
                           : demo::SignInFromCommandLine(argc, argv);
    logging->Close();
    return status;
  } catch (const std::exception& e) {
    std::cerr << "vozerudiv-demo: " << e.what() << '\n';
    return 1;
  }
}
