#include "engine/presence/shortcut.h"

#include <boost/make_shared.hpp>

#include "brisolutils/uuid.h"

namespace mdl::presence {

Shortcut::Shortcut() : id_(GenerateUuid()) {}

boost::shared_ptr<IShortcut> CreateShortcut() { return boost::make_shared<Shortcut>(); }

}  // namespace mdl::presence
