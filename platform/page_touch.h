// Fresh memory that several threads are about to write for the first time:
// taking its pages one fault at a time from each thread makes them queue on
// the kernel's locks, which costs more processor time than the writes. The
// pages are taken here in one request from one thread instead.
#pragma once

#include <cstddef>

// Makes the whole pages inside [bytes, bytes + size) present and writable,
// as a first write would. Where the system cannot, nothing happens. The
// stop below is asked before each 32 MB made present, counted over calls
// (a picture is often made present a tile at a time); once it answers, this
// and every later call leave the pages to the first writes (which take them
// as before), since the system may take seconds to find huge pages.
void PrefaultForWriting(void* bytes, size_t size);

// The stop PrefaultForWriting asks (the work under way is to end); null, the
// default, for none. Setting it starts afresh: a stop that answered before
// is forgotten.
void SetPrefaultStop(bool (*stop)());

// Gives the whole pages inside [bytes, bytes + size) of a block mapped on
// its own back to the system: they read as zeros afterwards and take memory
// again only when written. Where the system cannot, nothing happens.
void GivePagesBack(void* bytes, size_t size);

// Memory that went back and memory about to be written whole: moving the
// pages of the first to the second spares the system clearing fresh pages
// for it, which costs about as much as writing them. MovePages moves the
// pages of [from, from + size) to [to, to + size), both inside blocks from
// NewPictureBlock, both starting on a whole page of the system and `size`
// whole pages (PageMoveBytes(); 0: the system cannot move pages). Moving
// part of a huge page splits it: a block in huge pages moves whole ones
// (PictureBlockPageBytes). `to` then holds the bytes `from` held, and
// `from` reads as zeros and takes memory only when written again, as after
// GivePagesBack. Returns the bytes moved, from the start of both (fewer
// than `size`, or 0, where the system refuses): the caller gives the rest
// of `from` back and lets the rest of `to` take fresh pages. Each move may
// split the block into more of the system's mappings, of which a process
// has some tens of thousands: a caller moves at most kMovesPerBlock times
// into one block.
constexpr int kMovesPerBlock = 4096;
size_t PageMoveBytes();
size_t MovePages(void* from, void* to, size_t size);

// A block from NewPictureBlock whose pages are given back and taken a few
// rows at a time: in the system's small pages, so that what it holds
// follows the rows, where a huge page holds hundreds of rows of several
// tiles. Before its first write.
void UseSmallPages(void* block, size_t size);

// A block of `size` bytes for a picture or its levels (its bytes unset),
// or null. A large block is mapped on its own in huge pages where the
// system offers them: touching a fresh small page the first time costs
// some microseconds, far more than writing it (a 128 MiB level takes
// tenths of a second in small pages, hundredths in huge ones). A block
// goes back through DisposePictureBlock with the size it was asked with.
void* NewPictureBlock(size_t size);
void DisposePictureBlock(void* block, size_t size);
// True when NewPictureBlock(size) maps memory of its own, which reads as
// zeros until written: such a block needs no clearing, and clearing it
// would take all its pages at once.
bool PictureBlockStartsZeroed(size_t size);
// The pages such a block of `size` bytes is mapped in where the system
// offers them (a huge page for a block mapped on its own): giving back part
// of one splits it, and the rest of it then costs more to read.
size_t PictureBlockPageBytes(size_t size);

// A block for one large record, its bytes zero, or null. It is mapped on its
// own (so only the pages written are ever taken, and a disposed record goes
// back to the system at once) and ends, its size rounded up to 16 bytes,
// where an unusable page begins: a write past the end faults where it happens. Under the leak checker the
// block counts among the places pointers are looked for, as the heap's blocks
// do. It goes back through DisposeRecordBlock with the size it was asked with.
void* NewRecordBlock(size_t size);
void DisposeRecordBlock(void* block, size_t size);
