#pragma once

namespace brisol {

// A uniformly distributed integer from 0 to n, both included; n of 0 or
// less gives 0. One generator serves the whole process, seeded from the
// clock on first use: not for secrets, and not to be called from more than
// one thread at a time.
int RandomInt(int n);

}  // namespace brisol
