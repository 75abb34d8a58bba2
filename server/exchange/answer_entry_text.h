// An answer's update entry as strict JSON text (protocol/json_object_text.h): the
// members that depend only on the catalogue are written once, when the catalogue is
// read, so that answering a check mostly concatenates them with the request's own
// texts, filled into the entry's slots.
#pragma once

#include "protocol/json_object_text.h"

struct catalogue_entry;

// The request's members of an entry; "name" only when the catalogue has no name.
enum answer_entry_slot : int { slot_current_version, slot_file_name, slot_name, slot_state };

// The entry of a component the catalogue knows: its facts ("version", "versionDate",
// "author", "details", "link", "ignoreReason" where it has them) and its name.
JSONObjectText known_answer_entry(const catalogue_entry& entry);

// The entry of a component the catalogue does not know: the request's members alone.
const JSONObjectText& unknown_answer_entry();
