// Precompiled for the GUI test programs (vozerudiv_add_gui_test reuses it).
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <wx/wx.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>
