#!/usr/bin/env bash
# Makes an Evolution profile under $1 (its home) that opens straight on the
# mail view: no first-start assistant, no migration question, and in the
# local Inbox one unread message from Ann Smith with phone numbers in its
# text.
set -euo pipefail
home="$1"
local="$home/.local/share/evolution/mail/local"
mkdir -p "$local/"{cur,new,tmp} "$local/.Outbox/"{cur,new,tmp}
# A local store already in Evolution's own format (maildir, with its Outbox):
# no migration question.
: > "$local/..maildir++"
# Settings in a key file (GSETTINGS_BACKEND=keyfile): this profile was last
# opened by this Evolution, so nothing is migrated; the message shows beside
# the list, whole (a click on its text lands where the text is).
mkdir -p "$home/.config/glib-2.0/settings"
cat > "$home/.config/glib-2.0/settings/keyfile" <<KEYS
[org/gnome/evolution/mail]
show-startup-wizard=false
layout=1
hpaned-size=420

[org/gnome/evolution]
version='$(evolution --version | sed -n 's/^evolution \([0-9.]*\).*/\1/p')'
KEYS

cat > "$local/new/1766188800.M1P1.vozerudiv" <<'MAIL'
From: Ann Smith <ann@example.org>
To: Me <me@example.org>
Subject: Call me about the order
Date: Sat, 19 Dec 2026 10:00:00 +0000
Message-ID: <order-1@example.org>
MIME-Version: 1.0
Content-Type: text/plain; charset=utf-8

Hello,

please call me on 08-123456 or on my mobile +46 (8) 123 4567.
The order is 2026-12-20 #123456789, not a number to call.

Ann
MAIL
