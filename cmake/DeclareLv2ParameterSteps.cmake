# JUCE 7.0.5 writes the scale points of a discrete LV2 parameter with each step's normalised value
# (0 to 1), while the parameter's range, its default and every value it sends and takes are plain
# (HPF 0 to 4): a host offering the point "30.0" would send 0.25, which the plug-in takes as "OFF".
# So each discrete parameter's k-th point gets the value minimum + k (the steps are whole numbers),
# and its range becomes atom:Int, so that hosts offer whole steps only. A parameter named in
# STEPS_WITHOUT_TEXTS (its texts follow another setting) or whose texts repeat keeps its whole steps
# but loses the points, whose texts would mislead. Run after JUCE generated dsp.ttl.
cmake_minimum_required(VERSION 3.22)

if(NOT DEFINED TTL_FILE)
    message(FATAL_ERROR "TTL_FILE is not set")
endif()
string(REPLACE "," ";" without_texts "${STEPS_WITHOUT_TEXTS}")

file(READ "${TTL_FILE}" contents)
if(contents MATCHES "@(SEMI|OPEN|CLOSE)@")
    message(FATAL_ERROR "${TTL_FILE} holds a placeholder of this script")
endif()

# A CMake list is split at semicolons and square brackets take part in its parsing: both stand in
# for themselves while the blocks, separated by blank lines, are a list.
string(REPLACE ";" "@SEMI@" escaped "${contents}")
string(REPLACE "[" "@OPEN@" escaped "${escaped}")
string(REPLACE "]" "@CLOSE@" escaped "${escaped}")
string(REPLACE "\n\n" ";" blocks "${escaped}")

set(rewritten "")
set(discrete_count 0)
foreach(block IN LISTS blocks)
    set(id "")
    if(block MATCHES "^plug:([A-Za-z0-9_]+)\n\ta lv2:Parameter")
        set(id "${CMAKE_MATCH_1}")
    endif()
    if(NOT id STREQUAL "" AND block MATCHES "lv2:enumeration")
        math(EXPR discrete_count "${discrete_count} + 1")

        if(NOT block MATCHES "\tlv2:minimum (-?[0-9]+) @SEMI@\n\tlv2:maximum (-?[0-9]+)\t @SEMI@\n\tlv2:portProperty lv2:enumeration @SEMI@\n")
            message(FATAL_ERROR "${TTL_FILE}: unexpected form of the parameter ${id}")
        endif()
        set(minimum "${CMAKE_MATCH_1}")
        set(maximum "${CMAKE_MATCH_2}")

        string(FIND "${block}" "\tlv2:portProperty lv2:enumeration" points_at)
        string(SUBSTRING "${block}" 0 ${points_at} head)
        string(SUBSTRING "${block}" ${points_at} -1 points)
        string(REPLACE "rdfs:range atom:Float" "rdfs:range atom:Int" head "${head}")

        string(REGEX MATCHALL "\t\trdfs:label \"[^\"]*\"" labels "${points}")
        set(distinct ${labels})
        list(REMOVE_DUPLICATES distinct)
        list(LENGTH labels num_labels)
        list(LENGTH distinct num_distinct)
        math(EXPR num_steps "${maximum} - ${minimum} + 1")
        if(NOT num_labels EQUAL num_steps)
            message(FATAL_ERROR "${TTL_FILE}: ${id} has ${num_labels} scale points for ${num_steps} steps")
        endif()

        if(id IN_LIST without_texts OR NOT num_distinct EQUAL num_labels)
            string(REGEX REPLACE "\t @SEMI@\n$" " ." block "${head}")
        else()
            set(block "${head}\tlv2:portProperty lv2:enumeration @SEMI@\n\tlv2:scalePoint ")
            set(step ${minimum})
            set(separator "")
            foreach(label IN LISTS labels)
                string(APPEND block "${separator}@OPEN@\n${label} @SEMI@\n\t\trdf:value ${step} @SEMI@\n\t@CLOSE@")
                set(separator ", ")
                math(EXPR step "${step} + 1")
            endforeach()
            string(APPEND block " .")
        endif()
    endif()
    list(APPEND rewritten "${block}")
endforeach()

if(discrete_count EQUAL 0)
    message(FATAL_ERROR "Found no discrete parameter in ${TTL_FILE}")
endif()

list(JOIN rewritten "\n\n" declared)
string(REPLACE "@SEMI@" ";" declared "${declared}")
string(REPLACE "@OPEN@" "[" declared "${declared}")
string(REPLACE "@CLOSE@" "]" declared "${declared}")

if(NOT declared STREQUAL contents)
    file(WRITE "${TTL_FILE}" "${declared}")
endif()
