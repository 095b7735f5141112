#!/usr/bin/python3
"""Adds Ann Smith, the test message's sender, to the default address book of
the session's Evolution Data Server, with a work and a mobile number."""
import gi

gi.require_version("EDataServer", "1.2")
gi.require_version("EBook", "1.2")
gi.require_version("EBookContacts", "1.2")
from gi.repository import EBook, EBookContacts, EDataServer  # noqa: E402

VCARD = "\r\n".join([
    "BEGIN:VCARD",
    "VERSION:3.0",
    "FN:Ann Smith",
    "N:Smith;Ann;;;",
    "X-EVOLUTION-FILE-AS:Smith\\, Ann",
    "EMAIL;TYPE=WORK:ann@example.org",
    "TEL;TYPE=WORK,VOICE:+46 8 555 0101",
    "TEL;TYPE=CELL:070-5550102",
    "END:VCARD",
])

registry = EDataServer.SourceRegistry.new_sync(None)
book = EBook.BookClient.connect_sync(registry.ref_default_address_book(), 30, None)
book.add_contact_sync(EBookContacts.Contact.new_from_vcard(VCARD), EBookContacts.BookOperationFlags.NONE, None)
