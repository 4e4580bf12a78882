# The web tests need the page built in DIR: say so, rather than let node or
# Chromium fail on a file that is not there.
get_filename_component(source ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
foreach(file ips-headerless.html ips-headerless.js)
  if(NOT EXISTS ${DIR}/${file})
    message(FATAL_ERROR "the page is not built: no ${DIR}/${file}; build it first with "
            "emcmake cmake -S ${source} -B ${DIR} && cmake --build ${DIR}")
  endif()
endforeach()
