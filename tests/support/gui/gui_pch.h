// Precompiled for the GUI test programs (vozerudiv_add_gui_test reuses it).
// The Boost headers are those that nearly every GUI test parses through the
// engine's and the controls' headers (Signals2 with the smart pointers and
// Boost.Function in 68 of 74 programs, Filesystem in 51): parsed here once,
// each program's compile takes about 1.2 s of CPU less.
#pragma once

#include <boost/bind/bind.hpp>
#include <boost/exception/exception.hpp>
#include <boost/filesystem.hpp>
#include <boost/function.hpp>
#include <boost/make_shared.hpp>
#include <boost/optional.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/signals2/signal.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <wx/wx.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>
