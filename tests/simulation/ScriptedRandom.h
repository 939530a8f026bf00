#pragma once

#include <cstdint>
#include <deque>
#include <stdexcept>
#include <vector>

// A generator whose every answer the test chooses. It records the bound of each draw
// and the re-seeds, so a test can see exactly how an operation used it.
class ScriptedRandom
{
public:
    explicit ScriptedRandom(std::vector<std::uint32_t> answers = {}, std::uint32_t fallback = 0)
        : Answers(answers.begin(), answers.end()), Fallback(fallback)
    {
    }

    void Randomize()
    {
        ++Reseeds;
        Log.push_back(ReseedMark);
    }

    std::uint32_t Random(std::uint32_t n)
    {
        Bounds.push_back(n);
        Log.push_back(n);
        std::uint32_t r = Fallback;
        if (!Answers.empty()) {
            r = Answers.front();
            Answers.pop_front();
        }
        if (r >= n)
            throw std::logic_error("scripted answer outside the asked range");
        return r;
    }

    static constexpr std::uint32_t ReseedMark = 0xFFFFFFFFu;

    int Reseeds = 0;
    std::vector<std::uint32_t> Bounds; // the n of every draw, in order
    std::vector<std::uint32_t> Log;    // draws' bounds and re-seeds (ReseedMark), in order

private:
    std::deque<std::uint32_t> Answers;
    std::uint32_t Fallback;
};

// A generator that cycles through 0..n-1 with a counter: deterministic, covers every
// answer, and obeys any bound.
class CountingRandom
{
public:
    void Randomize() {}
    std::uint32_t Random(std::uint32_t n) { return n == 0 ? 0 : Counter++ % n; }

private:
    std::uint32_t Counter = 0;
};

#include "runtime/Random.h"

// The real generator with a fixed seed; a re-seed simply carries on the sequence, so a
// test sees the same numbers on every run.
class FixedSeedRandom : public zirpax::TPcg32
{
public:
    explicit FixedSeedRandom(std::uint64_t seed = 1) : TPcg32(seed) {}
    void Randomize() {}
};
