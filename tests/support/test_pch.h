#pragma once
// Headers nearly every test includes; parsed once for all test executables.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/signals2.hpp>

#include <string>
#include <vector>
