# Run by the build (`cmake -DROOT=... -P check_layers.cmake`): the arrows between folders point one
# way. The engine runtime includes no game folder and no front end; a game folder includes no front
# end; characters/ builds on the engine runtime alone. A wrong include fails the build, naming the
# file and the line.
set(GAME_DIRS shell mission vehicle characters hud monetisation)

# folder -> folders whose headers it may include besides its own (empty: any game folder).
set(ALLOWED_platform "platform")
set(ALLOWED_characters "platform;characters")

set(faults "")
foreach(dir platform ${GAME_DIRS})
  file(GLOB_RECURSE files ${ROOT}/${dir}/*.h ${ROOT}/${dir}/*.cpp)
  foreach(f ${files})
    file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[A-Za-z_]+/")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([A-Za-z_]+)/.*$" "\\1" target "${line}")
      set(ok TRUE)
      if(DEFINED ALLOWED_${dir})
        list(FIND ALLOWED_${dir} ${target} i)
        if(i EQUAL -1)
          set(ok FALSE)
        endif()
      elseif(target STREQUAL "app")
        set(ok FALSE)
      endif()
      if(NOT ok)
        file(RELATIVE_PATH rel ${ROOT} ${f})
        string(STRIP "${line}" line)
        list(APPEND faults "${rel}: ${line} (${dir}/ may not include ${target}/)")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Folder layering broken:\n  ${text}")
endif()
