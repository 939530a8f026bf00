# The fixture of merge's tests: one experiment played whole and cut into shards, plain
# and gzip, into FOLDER with the zirpax-batch at TOOL.
#   cmake -D TOOL=... -D FOLDER=... -P MakeShards.cmake
file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER})
set(experiment --seed 8 --steps 25 --runs 3 --persons 100:300:100 --berta 20,20)

function(play)
  execute_process(COMMAND ${TOOL} ${experiment} ${ARGN}
    RESULT_VARIABLE result ERROR_VARIABLE error)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "zirpax-batch ${ARGN}: exit ${result}: ${error}")
  endif()
endfunction()

play(--csv ${FOLDER}/whole.csv --summary ${FOLDER}/whole-summary.csv --plot ${FOLDER}/whole.svg
     --statistics ${FOLDER}/whole-statistics.csv)
play(--csv ${FOLDER}/whole.csv.gz)
foreach(parts 2 3 4 12)
  math(EXPR last "${parts} - 1")
  foreach(i RANGE ${last})
    foreach(ext .csv .csv.gz)
      play(--shard ${i}/${parts} --threads 2 --csv ${FOLDER}/part-${i}-of-${parts}${ext})
    endforeach()
  endforeach()
endforeach()

# The same sweep stopped when the rumour reaches Berta, its table thinned to every 4th
# step: its shards bring their summaries.
set(experiment --seed 8 --steps 60 --runs 4 --persons 100:300:100 --berta 20,20
    --stop-when berta --stop-when deniers>=5 --every 4)
play(--csv ${FOLDER}/thin.csv --summary ${FOLDER}/thin-summary.csv --plot ${FOLDER}/thin.svg)
foreach(i RANGE 2)
  play(--shard ${i}/3 --csv ${FOLDER}/thin-${i}.csv.gz --summary ${FOLDER}/thin-summary-${i}.csv)
endforeach()
# More parts than pairs: two shards hold no runs, their tables and summaries only heads.
foreach(i RANGE 13)
  play(--shard ${i}/14 --csv ${FOLDER}/thin14-${i}.csv --summary ${FOLDER}/thin14-summary-${i}.csv)
endforeach()
