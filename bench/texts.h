// Every fixed text the benchmark prints or shows, in one place. The Japanese texts are code page
// 932 (Shift-JIS) byte strings written out byte for byte; each is spelt with hex escapes, with its
// Japanese and its meaning above it. The byte counts (terminating zero excluded) are checked below,
// so a slip in an escape cannot go unnoticed.
//
// Beware when editing: the second byte of "ソ" is 0x5C, the ASCII backslash, and a hex escape runs
// on over every hex digit that follows it, which is why "5" after "、" is a separate literal.
#pragma once

// Heading of the insert trial.
inline constexpr char kInsertHeading[] = "insert sort\n";

// Heading of the replace trial.
inline constexpr char kReplaceHeading[] = "replace sort\n";

// Ends a line of three run times.
inline constexpr char kEndOfTimes[] = "\n";

// "insertソートに失敗しました": the insert sort failed (message-box text).
inline constexpr char kInsertFailed[] =
    "insert\x83\x5C\x81\x5B\x83\x67\x82\xC9\x8E\xB8\x94\x73\x82\xB5\x82\xDC\x82\xB5\x82\xBD";

// "replaceソートに失敗しました": the replace sort failed (message-box text).
inline constexpr char kReplaceFailed[] =
    "replace\x83\x5C\x81\x5B\x83\x67\x82\xC9\x8E\xB8\x94\x73\x82\xB5\x82\xDC\x82\xB5\x82\xBD";

// Caption of the message box.
inline constexpr char kBoxCaption[] = "info";

// "双方のソートで、5秒以上の差が付きました\n": the two sorts differ by five seconds or more (first
// line of an early stop).
inline constexpr char kBigDifference[] =
    "\x91\x6F\x95\xFB\x82\xCC\x83\x5C\x81\x5B\x83\x67\x82\xC5\x81\x41"
    "5\x95\x62\x88\xC8\x8F\xE3\x82\xCC\x8D\xB7\x82\xAA\x95\x74\x82\xAB\x82\xDC\x82\xB5\x82\xBD\n";

// "このPCでは、insertソートの方が速いです\n": on this PC the insert sort is faster.
inline constexpr char kInsertFaster[] =
    "\x82\xB1\x82\xCCPC\x82\xC5\x82\xCD\x81\x41insert"
    "\x83\x5C\x81\x5B\x83\x67\x82\xCC\x95\xFB\x82\xAA\x91\xAC\x82\xA2\x82\xC5\x82\xB7\n";

// "このPCでは、replaceソートの方が速いです\n": on this PC the replace sort is faster.
inline constexpr char kReplaceFaster[] =
    "\x82\xB1\x82\xCCPC\x82\xC5\x82\xCD\x81\x41replace"
    "\x83\x5C\x81\x5B\x83\x67\x82\xCC\x95\xFB\x82\xAA\x91\xAC\x82\xA2\x82\xC5\x82\xB7\n";

// One run time in milliseconds, six decimals, then a blank.
inline constexpr char kTimeFormat[] = "%f ";

// Header line of the results table. Its words do not stand above the columns of the rows.
inline constexpr char kTableHeader[] = "data count insert        | replace\n";

// One row of the results table: data count, insert average, replace average (milliseconds).
inline constexpr char kTableRowFormat[] = " %7d  %14.8f %14.8f\n";

static_assert(sizeof kInsertHeading - 1 == 12, "text length");
static_assert(sizeof kReplaceHeading - 1 == 13, "text length");
static_assert(sizeof kEndOfTimes - 1 == 1, "text length");
static_assert(sizeof kInsertFailed - 1 == 26, "text length");
static_assert(sizeof kReplaceFailed - 1 == 27, "text length");
static_assert(sizeof kBoxCaption - 1 == 4, "text length");
static_assert(sizeof kBigDifference - 1 == 40, "text length");
static_assert(sizeof kInsertFaster - 1 == 39, "text length");
static_assert(sizeof kReplaceFaster - 1 == 40, "text length");
static_assert(sizeof kTableHeader - 1 == 34 + 1, "text length");  // 34 characters and the newline
static_assert(sizeof kTimeFormat - 1 == 3, "text length");
