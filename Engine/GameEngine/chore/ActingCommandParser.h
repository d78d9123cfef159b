// ActingCommandParser: the one machine that parses acting directions. Its
// states are named after what a direction has said so far ("START",
// "LOOK", "PALCLASS", ...); its transitions are keyed by word categories
// ("look", "palclass", "float", ...), which ClassifyActingWord gives each
// word. Entering a state writes into the ActingCommandSequence::Context
// being filled (the walk's user data).
//
// The machine is built once, on the first call of GetActingCommandParser
// from any thread, and never changes afterwards; every parse walks it with
// a cursor of its own (ActingCommandSequence::Context::Parse).
#pragma once

#include "containers/DFA.h"
#include "core/String.h"

using ActingCommandParser = DFA<String>;

// The shared machine: 19 states from "START", 38 transitions, classified by
// ClassifyActingWord. Built on the first call, thread-safely.
const ActingCommandParser& GetActingCommandParser();

// The category of one word (or phrase) of a direction spoken by the actor of
// the context (an ActingCommandSequence::Context*, may be null): "actor",
// "agent", "look", "act", "stop", "silent", "natlangmod", "preposition",
// "float" or "palclass" by the first test that holds, else the word itself.
void ClassifyActingWord(const String& word, String& category, void* pContext);
