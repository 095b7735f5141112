#pragma once

#include "engine/webquery/javascript_query_result.h"

namespace mdl {

// "logAPI": one log line of a page, written as a record of the program's
// log so that page and program events share the files. The "module"
// chooses the channel ("RazeverIdiravuri" when empty, "Rudove", else
// "Unknown" with "ModuleName:<module> " before the message), "level" the
// severity (0 error, 1 warning, 2 info, 3 trace, anything else debug), and
// "context", "file" and "line" the record's function, file and line.
class LogHandler : public IQueryHandler {
 public:
  JavascriptQueryResult handleRequest(const boost::property_tree::wptree& query) override;
};

}  // namespace mdl
