#pragma once

namespace mdl {

// The three options of a transfer to an address.
struct TransferOptions {
  // False: a blind transfer sends its REFER at once, without holding first.
  bool holdBeforeTransfer = true;
  // True: a provisional NOTIFY (101-199) does not end a blind transfer.
  bool waitForFinalNotify = true;
  // True: the hold before the transfer is plain, without music.
  bool holdWithoutMusic = false;
};

}  // namespace mdl
