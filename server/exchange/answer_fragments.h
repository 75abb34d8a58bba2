// The parts of an answer's update entry that depend only on the catalogue entry, as
// strict JSON text (strict_json_text.h), written once when the catalogue is read so
// that answering a check mostly concatenates them with the request's own texts.
//
// An entry's members in the writer's order (by name) are
//   author curVersion details fileName ignoreReason link name state version versionDate
// where curVersion, fileName, state and (without a catalogue name) name come from the
// request; the fragments are the runs between them, each with its separating comma.
#pragma once

#include <string>

struct catalogue_entry;

struct answer_fragments {
    std::string before_current_version;  // "author":"...",                      or empty
    std::string before_file_name;        // "details":"...",                     or empty
    std::string before_name;             // "ignoreReason":"...","link":"...",   either or both, or empty
    std::string name;                    // "..." the catalogue's name; empty: the entry carries the client's
    std::string after_state;             // ,"version":"...","versionDate":"..." either or both, or empty
};

answer_fragments make_answer_fragments(const catalogue_entry& entry);
