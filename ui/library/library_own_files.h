// The record of the settings library's own files, so that what a process
// killed part-way through an operation left is removed, and the set files it
// placed are settled against the index, at the next opening of a library.
//
// While a process holds files of the library (an opened library with its
// working files, a settings copy of the save dialog, a write with its staging
// file, a rename with its kept copy, a writability probe), it holds a record
// file "vsl*.tmp" in the temporary folder open without letting anyone else
// write or delete it. The record lists the folders the process makes files
// of the library's naming in ("vsk*.tmp", "ppp*.tmp" and "ruvruv24.tmp"; the
// working files "vsf*.tmp" and the profile writer's "pfb*.tmp" beside them
// live in the temporary folder) and every set file placed under a name its
// index may not list yet. A record file that can be opened has no living
// holder.
#pragma once

#include <w32/windows.h>

// Holds the record for one user of the library's files (one per call, given
// back with ReleaseLibraryFiles); the record file is made by the first
// holder. False when it cannot be made: the caller makes no file.
bool HoldLibraryFiles();
// The last holder's release closes and deletes the record file.
void ReleaseLibraryFiles();
// The same for an opened library, from its opening to its closing: the
// release does nothing for a library that holds nothing.
bool HoldLibraryFilesOf(const void* library);
void ReleaseLibraryFilesOf(const void* library);

// Notes a folder that files of the library's naming will be made in; a
// folder is noted once while the record lives. False when the note could
// not be written (the caller may go on: only the clean-up after a kill
// misses the folder).
bool NoteLibraryFolder(LPCWSTR folder);

// Notes, before it is placed, the set file `file` (`created`: no file was
// there before) for the index under `indexKey`, with `oldFile` (or null) the
// file under the set's former name that goes once the index names `file`.
// Holds the record until SettleSetFile. The note's number, or 0 when it could
// not be written (the set file must then not be placed).
LONG NoteSetFilePlaced(LPCWSTR indexKey, LPCWSTR file, bool created, LPCWSTR oldFile);
// The placing of note `note` is over (the index names what is on disk); 0
// does nothing.
void SettleSetFile(LONG note);

// Settles what processes that died holding records left: with no holder in
// this process and none alive elsewhere, each of their set files that its
// index does not name and that was new goes (the set stays under the name
// the index lists), each former file whose new file the index names goes,
// and the files of the library's naming in the temporary folder and the
// noted folders go; then their record files. A record held by a living
// process leaves everything for a later opening. Deletes only.
void RecoverLibraryFiles();
