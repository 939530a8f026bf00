#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <stdexcept>
#include <utility>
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

// A generator that hands out its numbers in blocks, as TPcg32 does, but numbers the test
// chooses, cycled for ever, with Lemire's bounded draw over them. Ahead() shows at most
// the next window's worth of numbers, the windows taken in turn, so a test can end a
// block anywhere.
class ScriptedBlockRandom
{
public:
    ScriptedBlockRandom(std::vector<std::uint32_t> numbers, std::vector<std::size_t> windows)
        : Numbers(std::move(numbers)), Windows(std::move(windows))
    {
    }

    void Randomize() {}

    std::uint32_t Random(std::uint32_t n)
    {
        std::uint64_t m = std::uint64_t{Next()} * n;
        const std::uint32_t threshold = n == 0 ? 0 : (0u - n) % n;
        while (static_cast<std::uint32_t>(m) < threshold)
            m = std::uint64_t{Next()} * n;
        return static_cast<std::uint32_t>(m >> 32);
    }

    // A copy, with other numbers right behind it: a caller that read past what it was
    // shown would walk differently.
    std::span<const std::uint32_t> Ahead()
    {
        const std::size_t window = Windows[Shown++ % Windows.size()];
        Window.clear();
        for (std::size_t i = 0; i < window; ++i)
            Window.push_back(Numbers[(Taken + i) % Numbers.size()]);
        for (std::size_t i = 0; i < 64; ++i)
            Window.push_back(~Numbers[(Taken + window + i) % Numbers.size()]);
        return std::span<const std::uint32_t>(Window).first(window);
    }
    void Take(std::size_t k) { Taken += k; }

    std::size_t Taken = 0; // how many numbers have been used

private:
    std::uint32_t Next() { return Numbers[Taken++ % Numbers.size()]; }

    std::vector<std::uint32_t> Numbers;
    std::vector<std::size_t> Windows;
    std::size_t Shown = 0;
    std::vector<std::uint32_t> Window;
};
