/*
 * Drives a console through its two inputs, Printf and stream insertion, and reads the result back
 * through its listeners and its buffer of recent lines. Text becomes a delivered line only when a
 * line break passes, and it takes the level and channel current at that moment; streamed text
 * first waits in a put area until a flush or an overflow. Recorder copies what it is handed, while
 * the listener object that forwards to it belongs to the console, so a recorder must be alive
 * whenever lines are written. The engine console is shared state: the test that sets it relies on
 * the console's destruction to clear it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "core/String.h"
#include "core/Symbol.h"
#include "handles/FunctionBase.h"
#include "platform/base/Console.h"

namespace {

struct Delivered {
  std::string text;
  int32_t level;
  std::string channel;  // "<none>" for a line without a channel
};

// Records every line a console hands to its listeners.
struct Recorder {
  std::vector<Delivered> lines;

  void Listen(const TextBuffer::Line& line) {
    lines.push_back({std::string(line.Text(), line.GetTextLength()), line.mLevel,
                     line.mpChannel != nullptr ? line.mpChannel : "<none>"});
  }
  // The listener object the console takes over.
  FunctionBase* Listener() {
    // Allocated anew on each call because the console deletes its listeners; it holds only a
    // pointer to this recorder.
    return new MethodOptimizedImpl<Recorder, void (*)(const TextBuffer::Line&)>(this, &Recorder::Listen);
  }
};

// The last entry is the line still being written, so a fresh console gives one empty string, and
// text ending in a break gives a trailing "".
std::vector<std::string> RecentLines(ConsoleBase& console) {
  std::vector<std::string> lines;
  console.ForEachRecentLine([&](const TextBuffer::Line& line) { lines.emplace_back(line.Text()); });
  return lines;
}

}  // namespace

TEST(Console, StartsUnnamedAtLevelZeroWithoutChannel) {
  ConsoleBase console;
  EXPECT_STREQ(console.GetName().c_str(), "Unnamed console");
  EXPECT_EQ(console.GetLevel(), 0);
  EXPECT_EQ(console.GetChannel(), nullptr);
  EXPECT_EQ(console.GetVerbosity(), 0);
  EXPECT_TRUE(console.IsOutputEnabled());
  EXPECT_TRUE(console.good());
  EXPECT_EQ(RecentLines(console), (std::vector<std::string>{""}));
}

TEST(Console, LineBreaksStampAndDeliverLinesInRegistrationOrder) {
  ConsoleBase console;
  Recorder first, second;
  console.AddLineListener(first.Listener());
  console.AddLineListener(second.Listener());

  console.SetLevel(2);
  console.SetChannel("Cache");
  console.Printf("loading %s", "scene");
  // The unfinished text stays in the console, and the next Printf continues the same line.
  EXPECT_TRUE(first.lines.empty());  // no line break yet

  // The stamp is the level and channel current when the break passes.
  console.SetLevel(3);
  console.SetChannel("Render");
  console.Printf(" done\n");
  ASSERT_EQ(first.lines.size(), 1u);
  EXPECT_EQ(first.lines[0].text, "loading scene done");
  EXPECT_EQ(first.lines[0].level, 3);
  EXPECT_EQ(first.lines[0].channel, "Render");
  ASSERT_EQ(second.lines.size(), 1u);
  EXPECT_EQ(second.lines[0].text, "loading scene done");

  // Two breaks in one call give two lines, the second empty.
  console.SetChannel(nullptr);
  console.Printf("a\n\n");
  ASSERT_EQ(first.lines.size(), 3u);
  EXPECT_EQ(first.lines[1].text, "a");
  EXPECT_EQ(first.lines[2].text, "");
  EXPECT_EQ(first.lines[2].channel, "<none>");
  // Three delivered lines and the open one: the third entry is the empty line between the two
  // breaks, the fourth is the line not yet ended.
  EXPECT_EQ(RecentLines(console), (std::vector<std::string>{"loading scene done", "a", "", ""}));

  // An empty result changes nothing.
  console.Printf("%s", "");
  EXPECT_EQ(first.lines.size(), 3u);
  EXPECT_EQ(RecentLines(console), (std::vector<std::string>{"loading scene done", "a", "", ""}));
}

TEST(Console, PrintfKeepsTheFirst8191Characters) {
  ConsoleBase console;
  Recorder recorder;
  console.AddLineListener(recorder.Listener());
  // 100 lines of 99 characters and a break: 10,000 characters. The first 8,191
  // are 81 whole lines and 91 characters of the 82nd.
  std::string text;
  for (int i = 0; i < 100; ++i) {
    char head[8];
    // Three digits and 96 dots make 99 characters, and the break makes 100, so line n starts at
    // offset 100 * n.
    snprintf(head, sizeof(head), "%03d", i);
    text += head + std::string(96, '.') + "\n";
  }
  ASSERT_EQ(text.size(), 10000u);
  console.Printf("%s", text.c_str());
  ASSERT_EQ(recorder.lines.size(), 81u);
  EXPECT_EQ(recorder.lines[80].text, text.substr(8000, 99));
  // The 91 characters of the cut line are still open, and this break delivers them. The other
  // 1,809 characters of the long text are dropped, not carried over to this call.
  console.Printf("\n");
  ASSERT_EQ(recorder.lines.size(), 82u);
  EXPECT_EQ(recorder.lines[81].text, text.substr(8100, 91));
}

TEST(Console, StreamTextWaitsForAFlushOrAFullBuffer) {
  ConsoleBase console;
  Recorder recorder;
  console.AddLineListener(recorder.Listener());

  console << "value " << 42 << '\n';
  // A '\n' put into the stream is only a pending character; it ends no line until the put area is
  // passed on.
  EXPECT_TRUE(recorder.lines.empty());
  console.flush();
  ASSERT_EQ(recorder.lines.size(), 1u);
  EXPECT_EQ(recorder.lines[0].text, "value 42");

  console << "with endl" << std::endl;
  ASSERT_EQ(recorder.lines.size(), 2u);
  EXPECT_EQ(recorder.lines[1].text, "with endl");

  // 4,096 pending characters fill the buffer; the next one pushes them through.
  console << "x\n" << std::string(ConsoleBase::kPutAreaSize - 2, 'y');
  // "x\n" and kPutAreaSize - 2 further characters fill the put area exactly, which does not yet
  // push anything through.
  EXPECT_EQ(recorder.lines.size(), 2u);
  console << 'z';
  ASSERT_EQ(recorder.lines.size(), 3u);
  // Only "x" had its break; the run of 'y' has been passed on but belongs to a line that is still
  // open.
  EXPECT_EQ(recorder.lines[2].text, "x");
}

TEST(Console, StringsAndSymbolsWriteNothing) {
  ConsoleBase console;
  Recorder recorder;
  console.AddLineListener(recorder.Listener());
  console << String("text") << Symbol("name") << String("more");
  console.flush();
  // Had any of the three insertions left text behind, it would stand in front of "shown" in this
  // line.
  console << "shown" << std::endl;
  ASSERT_EQ(recorder.lines.size(), 1u);
  EXPECT_EQ(recorder.lines[0].text, "shown");
}

// A listener that keeps the type description each call carries.
struct TypeProbe : FunctionBase {
  // Points to a vector outside the probe, because the console deletes the probe and the results
  // are read after that.
  std::vector<MetaClassDescription*>* mpSeen;
  explicit TypeProbe(std::vector<MetaClassDescription*>* seen) : mpSeen(seen) {}
  bool Equals(const FunctionBase& other) const override { return &other == this; }
  void Call(const void*, MetaClassDescription* valueType) override { mpSeen->push_back(valueType); }
};

TEST(Console, ListenersAreFunctionObjectsCalledWithTheLineDescriptionAndOwnedByTheConsole) {
  std::vector<MetaClassDescription*> seen;
  {
    ConsoleBase console;
    console.AddLineListener(new TypeProbe(&seen));
    console.AddLineListener(nullptr);  // ignored
    console.Printf("one\ntwo\n");
  }  // the console deletes its listeners (AddressSanitizer checks the leak)
  MetaClassDescription* line = GetTypeDescription<TextBuffer::Line>();
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->GetTypeName(), String("TextBuffer::Line"));
  // Two lines give two calls, and both carry the same description object, the one
  // GetTypeDescription returns.
  EXPECT_EQ(seen, (std::vector<MetaClassDescription*>{line, line}));
}

TEST(Console, ErrorPrintfUsesLevelZeroWithoutChannelOnTheEngineConsole) {
  ConsoleErrorPrintf("no engine console: %d\n", 1);  // ignored
  {
    ConsoleBase console;
    Recorder recorder;
    console.AddLineListener(recorder.Listener());
    ConsoleBase::SetEngineConsole(&console);
    // Values other than the defaults, so that the level 0 and missing channel seen below can only
    // come from ConsoleErrorPrintf.
    console.SetLevel(4);
    console.SetChannel("ScriptError");
    ConsoleErrorPrintf("\"%s\": Failed to load all dependant resources.\n", "a.scene");
    ASSERT_EQ(recorder.lines.size(), 1u);
    EXPECT_EQ(recorder.lines[0].text, "\"a.scene\": Failed to load all dependant resources.");
    EXPECT_EQ(recorder.lines[0].level, 0);
    EXPECT_EQ(recorder.lines[0].channel, "<none>");
    // The call does not put level 4 and "ScriptError" back: the console stays at level 0 without a
    // channel afterwards.
    EXPECT_EQ(console.GetLevel(), 0);
    EXPECT_EQ(console.GetChannel(), nullptr);
  }
  EXPECT_EQ(ConsoleBase::GetEngineConsole(), nullptr);  // a deleted console is no longer named
}

// Four threads change level and channel before each line on one console. If those settings were
// shared, another thread's SetLevel could fall between this thread's SetLevel and its Printf and
// put a wrong stamp on the line.
TEST(Console, ThreadsWriteWholeLinesStampedWithTheirOwnLevelAndChannel) {
  ConsoleBase console;
  Recorder recorder;  // called under the console's lock
  console.AddLineListener(recorder.Listener());
  static const char* const kChannels[] = {"Render", "Cache", "ScriptOutput", "ResourceLocation"};
  constexpr int kThreads = 4;
  constexpr int kLines = 300;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&console, t] {
      for (int i = 0; i < kLines; ++i) {
        console.SetLevel(t + 1);
        console.SetChannel(kChannels[t]);
        console.Printf("thread %d line %d\n", t, i);
      }
    });
  }
  for (auto& thread : threads) thread.join();

  // 4 threads with 300 lines each: 1,200 lines, none lost or split in two.
  ASSERT_EQ(recorder.lines.size(), static_cast<size_t>(kThreads * kLines));
  int next[kThreads] = {};
  for (const Delivered& line : recorder.lines) {
    int t = -1, i = -1;
    ASSERT_EQ(sscanf(line.text.c_str(), "thread %d line %d", &t, &i), 2) << line.text;
    ASSERT_TRUE(t >= 0 && t < kThreads);
    // Lines of different threads may interleave freely; each thread has its own counter, which
    // must see 0, 1, 2 and so on without a gap.
    EXPECT_EQ(i, next[t]++);  // each thread's lines whole and in order
    EXPECT_EQ(line.level, t + 1);
    EXPECT_EQ(line.channel, kChannels[t]);
  }
  // The main thread's own settings were never touched.
  EXPECT_EQ(console.GetLevel(), 0);
  EXPECT_EQ(console.GetChannel(), nullptr);
}
