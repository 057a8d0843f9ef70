// zept_soak: hours of machine time of random play and restarts in one process.
//
// Game after game, each a whole program's life on the headless front end (start-up, title page,
// play, the end sequence), as zept would run it, with a random player at the keys: paddle
// moves with F4 and F5 most of the time, other keys now and then, F1 with a play-again answer
// (mostly one that resumes), Ctrl+NumLock pauses, and rarely a quit key. A game ends as the
// program would: a quit key, an answer that is not "yes", a result and the next key, or its
// machine-time limit; then the next one starts, until the total machine time is reached.
//
// Every game must end with exit status 0 and standard output as it should be (nothing,
// "*Break*" or one error report). Resident memory is printed after the first game and at the
// end: it must stay flat.
//
// Usage: zept_soak [--hours H] [--seed N] [--game-minutes M]
// (defaults: 10 hours, as `make soak` runs it, seed 1, games of at most 30 minutes)
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "console/scan_codes.h"
#include "support/key_stream_host.h"

namespace {

namespace scan = zept::console::scan;
using zept::console::KeyEvent;
using zept::console::NS_PER_SECOND;
using zept::host::TimedKey;

constexpr uint64_t MS = 1'000'000;

// Resident set now and at its peak, in KiB, from /proc/self/status.
struct Memory {
  long rssKiB = 0, peakKiB = 0;
};
Memory memoryNow() {
  Memory m;
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) m.rssKiB = std::atol(line.c_str() + 6);
    if (line.rfind("VmHWM:", 0) == 0) m.peakKiB = std::atol(line.c_str() + 6);
  }
  return m;
}

// The random player of one game.
class Player {
 public:
  explicit Player(std::mt19937_64& random) : random_(random) {}

  std::vector<TimedKey> play(uint64_t untilNs) {
    keys_.clear();
    // The title page: mostly Space once the tune is over, sometimes F1 or an early key.
    uint64_t t = 12'000 * MS + pick(1'500) * MS;
    if (chance(5)) t = pick(12'000) * MS;
    if (chance(5)) {
      tap(t, scan::F1, 0);
      t = answer(t + 300 * MS);
    } else {
      tap(t, scan::SPACE, ' ');
    }
    while (t < untilNs) {
      t += (20 + pick(280)) * MS;
      unsigned roll = pick(1000);
      if (roll < 850) {
        tap(t, chance(50) ? scan::F4 : scan::F5, 0);
      } else if (roll < 940) {
        uint8_t letter = static_cast<uint8_t>('a' + pick(26));
        if (letter == 'q' && !chance(2)) letter = 'w';  // "q" ends the program: rarely
        tap(t, letterCode(letter), letter);
      } else if (roll < 970) {
        tap(t, scan::F1, 0);
        t = answer(t + (100 + pick(900)) * MS);
      } else if (roll < 990) {
        // Ctrl+NumLock pauses; a key some time later goes on.
        key(t, scan::CTRL, false, zept::console::CTRL, 0);
        key(t + 20 * MS, scan::NUM_LOCK, false, zept::console::CTRL, 0);
        key(t + 60 * MS, scan::NUM_LOCK, true, zept::console::CTRL, 0);
        key(t + 80 * MS, scan::CTRL, true, 0, 0);
        t += (500 + pick(3000)) * MS;
        tap(t, scan::SPACE, ' ');
      } else if (roll < 999) {
        // Any key at all, pressed or released, with any shift state.
        KeyEvent e;
        e.scanCode = static_cast<uint8_t>(1 + pick(scan::F12));
        e.e0 = chance(20);
        e.release = chance(50);
        e.shift = static_cast<uint8_t>(pick(128));
        e.character = chance(50) ? static_cast<uint8_t>(32 + pick(95)) : 0;
        if (isQuitKey(e) && !chance(5)) continue;
        keys_.push_back({t, e});
      } else {
        tap(t, static_cast<uint8_t>(scan::F2 + pick(2)), 0);  // F2 or F3: the end
      }
    }
    return std::move(keys_);
  }

 private:
  unsigned pick(unsigned n) { return static_cast<unsigned>(random_() % n); }
  bool chance(unsigned percent) { return pick(100) < percent; }

  void key(uint64_t t, uint8_t code, bool release, uint8_t shift, uint8_t character) {
    KeyEvent e;
    e.scanCode = code;
    e.release = release;
    e.shift = shift;
    e.character = release ? 0 : character;
    keys_.push_back({t, e});
  }
  void tap(uint64_t t, uint8_t code, uint8_t character) {
    key(t, code, false, 0, character);
    key(t + 50 * MS, code, true, 0, character);
  }
  // A play-again answer typed from t; returns the time after its Enter.
  uint64_t answer(uint64_t t) {
    static const char* const ANSWERS[] = {"y", "Y", "yes", "YES", "y", "yes", "n", "Yes", ""};
    const char* text = ANSWERS[pick(chance(97) ? 6 : 9)];
    for (const char* c = text; *c; ++c, t += 60 * MS) {
      char lower = static_cast<char>(*c | 0x20);
      tap(t, letterCode(static_cast<uint8_t>(lower)), static_cast<uint8_t>(*c));
    }
    tap(t, scan::ENTER, 0);
    return t + 60 * MS;
  }
  static uint8_t letterCode(uint8_t letter) {
    static const uint8_t LETTER_CODES[26] = {
        scan::A, scan::B, scan::C, scan::D, scan::E, scan::F, scan::G, scan::H, scan::I,
        scan::J, scan::K, scan::L, scan::M, scan::N, scan::O, scan::P, scan::Q, scan::R,
        scan::S, scan::T, scan::U, scan::V, scan::W, scan::X, scan::Y, scan::Z};
    return LETTER_CODES[letter - 'a'];
  }
  // F2, F3, F6-F10, cursor up and cursor left end the program.
  static bool isQuitKey(const KeyEvent& e) {
    if (e.release) return false;
    uint8_t c = e.scanCode;
    return c == scan::F2 || c == scan::F3 || (c >= scan::F6 && c <= scan::F10) || c == scan::UP ||
           c == scan::LEFT;
  }

  std::mt19937_64& random_;
  std::vector<TimedKey> keys_;
};

}  // namespace

int main(int argc, char** argv) {
  double hours = 10;
  uint64_t seed = 1;
  double gameMinutes = 30;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string option = argv[i];
    if (option == "--hours") {
      hours = std::atof(argv[i + 1]);
    } else if (option == "--seed") {
      seed = std::strtoull(argv[i + 1], nullptr, 10);
    } else if (option == "--game-minutes") {
      gameMinutes = std::atof(argv[i + 1]);
    } else {
      std::fprintf(stderr, "zept_soak: unknown option %s\n", option.c_str());
      return 2;
    }
  }
  if (!(hours > 0) || !(gameMinutes > 0)) {
    std::fprintf(stderr, "zept_soak: --hours and --game-minutes take a positive number\n");
    return 2;
  }

  std::mt19937_64 random(seed);
  Player player(random);
  const uint64_t totalNs = static_cast<uint64_t>(hours * 3600 * NS_PER_SECOND);
  uint64_t machineNs = 0;
  unsigned games = 0;
  Memory first;
  while (machineNs < totalNs) {
    zept::host::Options options;
    options.mode = zept::host::RunMode::HEADLESS;
    double leftSeconds = double(totalNs - machineNs) / NS_PER_SECOND;
    const uint64_t limitNs = static_cast<uint64_t>(
        std::min(gameMinutes * 60, std::max(leftSeconds, 1.0)) * NS_PER_SECOND);
    options.maxMachineNs = limitNs;
    options.speedPercent = 100;
    zept::test::GameRun run = zept::test::playGame(options, player.play(limitNs));
    ++games;
    machineNs += run.machineNs;
    if (!run.broken.empty()) {
      std::fprintf(stderr, "zept_soak: game %u (seed %llu): %s\n", games,
                   static_cast<unsigned long long>(seed), run.broken.c_str());
      return 1;
    }
    if (games == 1) {
      first = memoryNow();
      std::printf("soak: after the first game: resident %ld KiB, peak %ld KiB\n", first.rssKiB,
                  first.peakKiB);
    }
  }
  Memory last = memoryNow();
  std::printf("soak: %u games, %.2f h of machine time (seed %llu)\n", games,
              double(machineNs) / NS_PER_SECOND / 3600, static_cast<unsigned long long>(seed));
  std::printf("soak: at the end: resident %ld KiB, peak %ld KiB\n", last.rssKiB, last.peakKiB);
  // Flat: the peak may not grow by more than a little allocator slack over the run.
  long growthKiB = last.peakKiB - first.peakKiB;
  bool flat = growthKiB <= 1024;
  std::printf("soak: peak resident memory grew by %ld KiB: %s\n", growthKiB,
              flat ? "flat" : "NOT flat");
  return flat ? 0 : 1;
}
