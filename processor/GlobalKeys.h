#pragma once

#include <juce_core/juce_core.h>

// Keys and texts that the processor, the preset store and the editor share. Parameter IDs and
// setting keys are stored in hosts' projects and in preset files: never change their text.

inline const juce::String kProductName{"Zelk Qir EQ"};
inline const juce::String kManufacturerName{"Korvin Tessel"};
inline const juce::String kVersionText{"1.1.1"};

inline const juce::String kPresetExtension{".ZelkPreset"};
// Characters (UTF-8 code points) cut off a preset file name to get the preset name; kept a
// compile-time constant so no static initialiser elsewhere can read it before it is set.
inline constexpr int kPresetExtensionLength = 11;

inline const juce::String kStateType{"Zelk"};
inline const juce::String kExtraTag{"EXTRA"};

inline const juce::String kOldTheme{"oldtheme"};
inline const juce::String kNewTheme{"newtheme"};
inline const juce::String kPresetTheme{"preset"};

inline const juce::StringArray kHpfChoices{"OFF", "30.0", "50.0", "80", "120"};
inline const juce::StringArray kLpfChoices{"800", "3K", "8K", "15K", "OFF"};

// Parameter IDs, in the order of the host's parameter list.
inline const juce::String kInfoDumpId{"kx_zelk_infodump_btn"};
inline const juce::String kBypassId{"kx_zelk_bypass_btn"};
inline const juce::String kPolarityId{"kx_zelk_pol_btn"};
inline const juce::String kOversamplingId{"kx_vorn_os_btn"};
inline const juce::String kHpfId{"kx_zelk_eq_hpf_sldr"};
inline const juce::String kLpfId{"kx_zelk_eq_lpf_sldr"};
inline const juce::String kEqMultId{"kx_zelk_eq_gainx_sldr"};
inline const juce::String kLowShapeId{"kx_zelk_eq_peaklowshelf_sldr"};
inline const juce::String kHighShapeId{"kx_zelk_eq_peakhighshelf_sldr"};
inline const juce::String kLowFreqId{"kx_zelk_eq_lfreq_sldr"};
inline const juce::String kLowMidFreqId{"kx_zelk_eq_lmfreq_sldr"};
inline const juce::String kMidHighFreqId{"kx_zelk_eq_mhfreq_sldr"};
inline const juce::String kHighFreqId{"kx_zelk_eq_hfreq_sldr"};
inline const juce::String kLowGainId{"kx_zelk_eq_lgain_sldr"};
inline const juce::String kLowMidGainId{"kx_zelk_eq_lmgain_sldr"};
inline const juce::String kMidHighGainId{"kx_zelk_eq_mhgain_sldr"};
inline const juce::String kHighGainId{"kx_zelk_eq_hgain_sldr"};
inline const juce::String kOutputId{"kx_zelk_output_sldr"};
inline const juce::String kBiasId{"kx_zelk_bias_sldr"};
inline const juce::String kBoostEngineId{"kx_zelk_boostengine_sldr"};

// Transformer settings: keys the processor sends to its own parameterChanged, never saved.
inline const juce::String kTxEmuKey{"kx_zelk_txemu_sldr"};
inline const juce::String kTxEmuTypeKey{"kx_zelk_txemutype_sldr"};

// Ids of the EXTRA entries of the state tree (settings that are no parameters).
inline const juce::String kVersionKey{"kx_zelk_version"};
inline const juce::String kPresetIndexKey{"kx_zelk_presetindex"};
inline const juce::String kRedDotStateKey{"kx_zelk_reddotstate"};
inline const juce::String kWidthKey{"kx_zelk_width"};
inline const juce::String kHeightKey{"kx_zelk_height"};
inline const juce::String kThemeKey{"kx_zelk_theme_btn"};
inline const juce::String kGlobalThemeKey{"kx_zelk_globaltheme_opt"};
inline const juce::String kPresetNameKey{"kx_zelk_presetname"};
inline const juce::String kIoMeterModeKey{"kx_zelk_iometermode_btn"};
