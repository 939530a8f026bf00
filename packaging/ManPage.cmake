# Writes one manual page from a program's own --help and --version, so the page says
# what the built program says. Run at build time as
#   cmake -DPROGRAM=... -DINCLUDE=page.h2m -DVERSION=x.y.z -DOUTPUT=page.1
#         [-DSUBCOMMANDS=merge] [-DHELP2MAN=...] -P ManPage.cmake
# Each subcommand's own --help becomes a section of the page, its usage a second line
# of the synopsis; its section comes before the page's own EXIT STATUS, if any, as a
# command's options come before what it returns. OUTPUT.gz is written next to OUTPUT.
foreach(variable IN ITEMS PROGRAM INCLUDE VERSION OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "ManPage.cmake needs -D${variable}=...")
  endif()
endforeach()
if(NOT HELP2MAN)
  set(HELP2MAN help2man)
endif()
# Neither program needs a display for --help, but a window program must never hang a
# build on a machine without one.
set(ENV{QT_QPA_PLATFORM} offscreen)
set(ENV{LC_ALL} C.UTF-8)
# A sanitizer build writes pages too; what the help says matters here, not leaks.
if(DEFINED ENV{ASAN_OPTIONS})
  set(ENV{ASAN_OPTIONS} "$ENV{ASAN_OPTIONS}:detect_leaks=0")
else()
  set(ENV{ASAN_OPTIONS} detect_leaks=0)
endif()

# help2man reads the output whatever the exit code, so a program that refuses an
# option would have its complaint printed as its help or version.
function(expect_answer)
  execute_process(COMMAND ${PROGRAM} ${ARGN}
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_QUIET)
  if(NOT code EQUAL 0 OR out STREQUAL "")
    list(JOIN ARGN " " words)
    message(FATAL_ERROR "${PROGRAM} ${words} did not answer (exit code ${code})")
  endif()
endfunction()

expect_answer(--help)
# A program without --version of its own is named with the project's version.
set(version_option)
execute_process(COMMAND ${PROGRAM} --version
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_QUIET)
if(NOT code EQUAL 0 OR out STREQUAL "")
  set(version_option --version-string=${VERSION})
endif()

file(READ ${INCLUDE} include_text)
set(subcommand_text)
foreach(subcommand IN LISTS SUBCOMMANDS)
  expect_answer(${subcommand} --help)
  execute_process(
    COMMAND ${HELP2MAN} --no-info --help-option "${subcommand} --help" ${version_option}
            ${PROGRAM}
    RESULT_VARIABLE code OUTPUT_VARIABLE page)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "help2man failed on ${PROGRAM} ${subcommand} --help")
  endif()
  string(FIND "${page}" "\n.SH SYNOPSIS\n" synopsis_at)
  string(FIND "${page}" "\n.SH DESCRIPTION\n" description_at)
  if(synopsis_at LESS 0 OR description_at LESS synopsis_at)
    message(FATAL_ERROR "${PROGRAM} ${subcommand} --help gives no usage line")
  endif()
  math(EXPR synopsis_from "${synopsis_at} + 14")
  math(EXPR synopsis_length "${description_at} - ${synopsis_from} + 1")
  string(SUBSTRING "${page}" ${synopsis_from} ${synopsis_length} synopsis)
  math(EXPR body_from "${description_at} + 17")
  string(SUBSTRING "${page}" ${body_from} -1 body)
  # The subcommand's sections become subsections of its own section.
  string(REPLACE "\n.SH " "\n.SS " body "\n${body}")
  string(TOUPPER "${subcommand}" heading)
  string(APPEND subcommand_text "\n[>SYNOPSIS]\n.br\n${synopsis}\n[${heading}]\n${body}\n")
endforeach()
string(FIND "${include_text}" "\n[EXIT STATUS]\n" exit_status_at)
if(exit_status_at LESS 0)
  string(APPEND include_text "${subcommand_text}")
else()
  string(SUBSTRING "${include_text}" 0 ${exit_status_at} before)
  string(SUBSTRING "${include_text}" ${exit_status_at} -1 after)
  set(include_text "${before}${subcommand_text}${after}")
endif()

set(generated_include ${OUTPUT}.h2m)
file(WRITE ${generated_include} "${include_text}")
execute_process(
  COMMAND ${HELP2MAN} --no-info --section=1 --include=${generated_include} ${version_option}
          --output=${OUTPUT} ${PROGRAM}
  RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "help2man failed on ${PROGRAM}")
endif()
# -n: no name or time stamp in the archive, so the package is reproducible.
execute_process(COMMAND gzip -9n --force --keep ${OUTPUT} RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "gzip failed on ${OUTPUT}")
endif()
