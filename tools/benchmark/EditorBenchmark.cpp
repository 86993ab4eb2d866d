// The plug-in window's cost on the message thread: building the editor and painting it once (what
// a host's "open window" costs, with the images already decoded and, for the first window of a
// process, with decoding them), and one full repaint of an open window, each at the smallest
// window (265 x 686) and at the art's own size (531 x 1373). Painted into an image by JUCE's
// software renderer, as on Linux.
//
//   build/tools/ZelkBenchmark --benchmark_filter=Editor

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
void paintOnce(juce::Component& editor, juce::Image& image)
{
    juce::Graphics g(image);
    editor.paintEntireComponent(g, true);
}

std::unique_ptr<PluginEditor> openEditor(PluginProcessor& processor, int width, int height)
{
    auto editor =
        std::unique_ptr<PluginEditor>(dynamic_cast<PluginEditor*>(processor.createEditorIfNeeded()));
    editor->setSize(width, height);
    return editor;
}

void closeEditor(PluginProcessor& processor, std::unique_ptr<PluginEditor>& editor)
{
    processor.editorBeingDeleted(editor.get());
    editor.reset();
}

// Builds the editor and paints it once per iteration. The first window a process opens also decodes
// every image of the window, while later ones find them in JUCE's image cache: with
// emptyImageCache the cache is emptied before every opening.
void measureOpenAndFirstPaint(benchmark::State& state, bool emptyImageCache)
{
    const auto width = static_cast<int>(state.range(0));
    const auto height = static_cast<int>(state.range(1));
    PluginProcessor processor;
    processor.prepareToPlay(48000.0, 512);
    juce::Image image(juce::Image::ARGB, width, height, true);

    for (auto _ : state)
    {
        if (emptyImageCache)
        {
            state.PauseTiming();
            juce::ImageCache::releaseUnusedImages();
            state.ResumeTiming();
        }
        auto editor = openEditor(processor, width, height);
        paintOnce(*editor, image);
        benchmark::DoNotOptimize(image.getPixelAt(width / 2, height / 2));
        closeEditor(processor, editor);
    }
}

void editorOpenAndFirstPaint(benchmark::State& state)
{
    measureOpenAndFirstPaint(state, false);
}

void editorFirstOpenInProcess(benchmark::State& state)
{
    measureOpenAndFirstPaint(state, true);
}

void editorFullRepaint(benchmark::State& state)
{
    const auto width = static_cast<int>(state.range(0));
    const auto height = static_cast<int>(state.range(1));
    PluginProcessor processor;
    processor.prepareToPlay(48000.0, 512);
    juce::Image image(juce::Image::ARGB, width, height, true);
    auto editor = openEditor(processor, width, height);
    // The first paint wires the controls' look-and-feels; only later paints are measured.
    paintOnce(*editor, image);

    for (auto _ : state)
    {
        paintOnce(*editor, image);
        benchmark::DoNotOptimize(image.getPixelAt(width / 2, height / 2));
    }
    closeEditor(processor, editor);
}
} // namespace

BENCHMARK(editorOpenAndFirstPaint)
    ->ArgNames({"width", "height"})
    ->Args({265, 686})
    ->Args({531, 1373})
    ->Unit(benchmark::kMillisecond);

BENCHMARK(editorFirstOpenInProcess)
    ->ArgNames({"width", "height"})
    ->Args({265, 686})
    ->Args({531, 1373})
    ->Unit(benchmark::kMillisecond);

BENCHMARK(editorFullRepaint)
    ->ArgNames({"width", "height"})
    ->Args({265, 686})
    ->Args({531, 1373})
    ->Unit(benchmark::kMillisecond);
