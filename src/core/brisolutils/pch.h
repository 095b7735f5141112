#pragma once
// Precompiled for this library only; public headers never include these.
#include <boost/log/attributes.hpp>
#include <boost/log/core.hpp>
#include <boost/log/sinks/sync_frontend.hpp>
#include <boost/log/sinks/text_file_backend.hpp>
#include <boost/log/sources/severity_channel_logger.hpp>
#include <boost/log/utility/formatting_ostream.hpp>
#include <boost/regex.hpp>
#include <boost/signals2.hpp>
#include <boost/thread/mutex.hpp>

#include <string>
#include <vector>
