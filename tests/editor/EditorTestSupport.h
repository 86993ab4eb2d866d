#pragma once

#include "editor/PluginEditor.h"
#include "platform/DocumentOpener.h"
#include "platform/DocumentsFolder.h"
#include "processor/GlobalKeys.h"
#include "processor/PluginProcessor.h"
#include "tests/editor/SystemMessageQueue.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace editortest
{
// Delivers posted messages and timer callbacks for about `milliseconds`.
inline void pumpMessages(int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(milliseconds);
    do
    {
        while (juce::dispatchNextMessageOnSystemQueue(true))
        {
        }
        juce::Thread::sleep(1);
    } while (juce::Time::getMillisecondCounter() < end);
}

// Records what the openedEditor asks of the desktop instead of opening anything.
class RecordingOpener : public platform::DocumentOpener
{
public:
    RecordingOpener() { platform::DocumentOpener::setOverride(this); }
    ~RecordingOpener() override { platform::DocumentOpener::setOverride(nullptr); }

    bool openDocument(const juce::File& document, FailureCallback) override
    {
        opened.push_back(document);
        return true;
    }

    juce::Component* showWarning(const juce::String& title, const juce::String& message, int) override
    {
        warnings.push_back(title + ": " + message);
        return nullptr;
    }

    std::vector<juce::File> opened;
    std::vector<juce::String> warnings;
};

inline float parameterValue(PluginProcessor& processor, const juce::String& id)
{
    return processor.valueTreeState.getRawParameterValue(id)->load();
}

inline void setParameter(PluginProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.valueTreeState.getParameter(id);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

inline void setExtra(PluginProcessor& processor, const juce::String& key, const juce::var& value)
{
    processor.setStateProperty(value, key, kExtraTag);
}

inline juce::var extra(PluginProcessor& processor, const juce::String& key)
{
    return processor.getStateProperty(key, kExtraTag);
}

// A processor prepared at a rate, and its openedEditor as the host opens it.
class EditorFixture : public ::testing::Test
{
protected:
    // Each test gets a documents folder of its own, so that what one writes into the preset store
    // (a theme option, a default size) reaches no other.
    void SetUp() override
    {
        // Under the test program's own temporary home: ctest runs many test programs at once.
        documents = juce::File::getSpecialLocation(juce::File::userHomeDirectory)
                        .getNonexistentChildFile("editor-documents", "");
        documents.createDirectory();
        platform::setCommonDocumentsFolderOverride(documents);
        makeProcessor(44100.0);
    }

    void TearDown() override
    {
        closeEditor();
        processor.reset();
        platform::setCommonDocumentsFolderOverride({});
        documents.deleteRecursively();
    }

    void makeProcessor(double sampleRate)
    {
        closeEditor();
        processor = std::make_unique<PluginProcessor>();
        processor->setRateAndBufferSizeDetails(sampleRate, 512);
        processor->prepareToPlay(sampleRate, 512);
    }

    PluginEditor& openEditor()
    {
        closeEditor();
        openedEditor.reset(dynamic_cast<PluginEditor*>(processor->createEditorIfNeeded()));
        if (openedEditor == nullptr)
            throw std::runtime_error("createEditor gave no PluginEditor");
        return *openedEditor;
    }

    void closeEditor()
    {
        if (openedEditor != nullptr)
        {
            processor->editorBeingDeleted(openedEditor.get());
            openedEditor.reset();
        }
    }

    PluginGUI& gui() { return openedEditor->gui; }

    // A user's click: the button toggles and its listeners run, as JUCE does on a mouse-up.
    static void click(juce::Button& button)
    {
        button.triggerClick();
        pumpMessages(20);
    }

    juce::File documents;
    std::unique_ptr<PluginProcessor> processor;
    std::unique_ptr<PluginEditor> openedEditor;
};
} // namespace editortest
