#pragma once
// Errors are exception objects deriving from both boost::exception and
// std::exception, carrying where they were thrown and why:
//
//   struct WaveException : virtual boost::exception, virtual std::exception {};
//   MDL_THROW(WaveException() << mdl::err_msg("Can't open") << mdl::err_code(rc));
//
// Boundaries that must let nothing through end in MDL_CATCH_ALL, which logs
// the exception's diagnostic information and carries on.

#include <string>

#include <boost/current_function.hpp>
#include <boost/exception/exception.hpp>
#include <boost/exception/info.hpp>

namespace mdl {

typedef boost::error_info<struct tag_err_file, std::string> err_file;
typedef boost::error_info<struct tag_err_line, int> err_line;
typedef boost::error_info<struct tag_err_msg, std::string> err_msg;
typedef boost::error_info<struct tag_err_code, int> err_code;

// Logs the exception being handled at level error on the "engine" channel:
// "A CATCH_ALL exception occurred: " and Boost's diagnostic information.
// Call it only inside a catch block.
void LogCurrentException(int line, const char* file, const char* function);

}  // namespace mdl

#define MDL_THROW(exception) throw(exception) << ::mdl::err_file(__FILE__) << ::mdl::err_line(__LINE__)

#define MDL_CATCH_ALL \
  catch (...) {       \
    ::mdl::LogCurrentException(__LINE__, __FILE__, BOOST_CURRENT_FUNCTION); \
  }
