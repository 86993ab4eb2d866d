# JUCE 7.0.5 writes every LV2 effect as a plain lv2:Plugin; declare this one an equaliser so
# that LV2 hosts list it under EQ, as the other formats do. Run after JUCE generated dsp.ttl.
if(NOT DEFINED TTL_FILE)
    message(FATAL_ERROR "TTL_FILE is not set")
endif()

file(READ "${TTL_FILE}" contents)
string(REPLACE "\ta lv2:Plugin ;\n\tdoap:name" "\ta lv2:EQPlugin ;\n\tdoap:name" declared "${contents}")

if(NOT declared MATCHES "a lv2:EQPlugin ;")
    message(FATAL_ERROR "Could not find the plug-in class in ${TTL_FILE}")
endif()

if(NOT declared STREQUAL contents)
    file(WRITE "${TTL_FILE}" "${declared}")
endif()
