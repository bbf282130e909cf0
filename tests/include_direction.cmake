# Fails when a file includes a header from a part it must not reach, and when
# the project's own files include one another in a loop (a file that
# includes itself, two that include each other, or a longer ring).
# Within the module the arrow points down, host/ -> pipeline/ -> gpu/ ->
# kernels/; the stand-in and the render program use no module header. Within
# the render program the programs at its top (main.cpp,
# make_example_images.cpp) use every part, and the parts form a stack:
# session/ uses params/, scene/, output/ and cli/; params/ uses scene/,
# output/ and cli/; scene/ uses output/ and cli/; output/ uses cli/; cli/
# uses none of them; farm/ (zarnet-farm) uses cli/ alone. suites/ declares
# what the render program offers the
# module beside the host's suites: both sides, and nothing else below the
# pipeline, use it. The benchmarks use the product (the module, the stand-in that drives it and
# the render program's own pieces), never a test header.
# An include is checked by the file it names (found beside the including
# file or from the source root, or, for a bare name, by file name anywhere in
# the project), else by the path it spells.
# Run as: cmake -DROOT=<source dir> -P include_direction.cmake
cmake_minimum_required(VERSION 3.25)

# The parts checked for direction, and the folders of the project's own
# sources (all of them searched for loops).
set(render_parts render/cli render/output render/params render/scene render/session render/farm)
set(checked_parts kernels gpu pipeline host standin render ${render_parts} bench suites)
set(source_folders kernels gpu pipeline host standin render bench sdk suites fuzz tests)

set(allowed_kernels kernels)
set(allowed_gpu gpu kernels)
set(allowed_suites suites)
set(allowed_pipeline pipeline gpu kernels sdk suites)
set(allowed_host host pipeline gpu kernels sdk suites)
set(allowed_standin standin sdk)
set(allowed_render render ${render_parts} standin sdk suites)
set(allowed_render/session render/session render/scene render/params render/output render/cli standin sdk suites)
set(allowed_render/params render/params render/scene render/output render/cli standin sdk)
set(allowed_render/scene render/scene render/output render/cli standin sdk)
set(allowed_render/output render/output render/cli standin sdk)
set(allowed_render/cli render/cli standin sdk)
set(allowed_render/farm render/farm render/cli standin sdk)
set(allowed_bench bench host pipeline gpu kernels sdk suites render ${render_parts} standin)

# The part a project path belongs to: the longest checked part that holds
# it, else its top folder.
function(part_of path out)
  string(REGEX REPLACE "/.*$" "" found "${path}")
  set(longest 0)
  foreach(part IN LISTS checked_parts)
    string(LENGTH "${part}/" length)
    string(SUBSTRING "${path}" 0 ${length} head)
    if(head STREQUAL "${part}/" AND length GREATER longest)
      set(found "${part}")
      set(longest ${length})
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# Every source file as a node, named by its path from the root; bare file
# names point to the files that carry them.
set(nodes "")
foreach(folder IN LISTS source_folders)
  file(GLOB_RECURSE files "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp" "${ROOT}/${folder}/*.cl")
  foreach(file IN LISTS files)
    file(RELATIVE_PATH rel "${ROOT}" "${file}")
    string(MAKE_C_IDENTIFIER "${rel}" id)
    list(APPEND nodes ${id})
    set(path_${id} "${rel}")
    get_filename_component(base "${rel}" NAME)
    string(MAKE_C_IDENTIFIER "${base}" base_id)
    list(APPEND named_${base_id} ${id})
  endforeach()
endforeach()

# The nodes an include names: beside the including file or from the root
# (the root first for a path with a folder), else for a bare name every file
# of that name. Empty for a file outside the project (a generated header).
function(resolve name dir out)
  if(name MATCHES "/")
    set(candidates "${ROOT}/${name}" "${dir}/${name}")
  else()
    set(candidates "${dir}/${name}" "${ROOT}/${name}")
  endif()
  foreach(candidate IN LISTS candidates)
    if(EXISTS "${candidate}" AND NOT IS_DIRECTORY "${candidate}")
      get_filename_component(absolute "${candidate}" ABSOLUTE)
      file(RELATIVE_PATH rel "${ROOT}" "${absolute}")
      string(MAKE_C_IDENTIFIER "${rel}" id)
      if(DEFINED path_${id})
        set(${out} ${id} PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
  set(found "")
  if(NOT name MATCHES "/")
    string(MAKE_C_IDENTIFIER "${name}" base_id)
    set(found ${named_${base_id}})
  endif()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

set(violations "")
foreach(id IN LISTS nodes)
  set(rel "${path_${id}}")
  set(file "${ROOT}/${rel}")
  get_filename_component(dir "${file}" DIRECTORY)
  part_of("${rel}" from)
  set(edges_${id} "")
  file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" name "${line}")
    resolve("${name}" "${dir}" targets)
    list(APPEND edges_${id} ${targets})
    if(NOT from IN_LIST checked_parts)
      continue()
    endif()
    set(target_paths "")
    foreach(target IN LISTS targets)
      list(APPEND target_paths "${path_${target}}")
    endforeach()
    if(NOT targets AND name MATCHES "/")
      set(target_paths "${name}")
    endif()
    foreach(target_path IN LISTS target_paths)
      part_of("${target_path}" to)
      if(NOT to IN_LIST allowed_${from})
        string(APPEND violations "\n  ${rel}: ${line}")
        break()
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "includes that point the wrong way:${violations}")
endif()

# Loops: take away, again and again, every file whose includes are all taken
# away already; the files left include one another in a loop.
set(left ${nodes})
foreach(id IN LISTS nodes)
  set(left_${id} TRUE)
endforeach()
while(TRUE)
  set(kept "")
  foreach(id IN LISTS left)
    set(waits FALSE)
    foreach(target IN LISTS edges_${id})
      if(left_${target})
        set(waits TRUE)
        break()
      endif()
    endforeach()
    if(waits)
      list(APPEND kept ${id})
    else()
      set(left_${id} FALSE)
    endif()
  endforeach()
  list(LENGTH left before)
  list(LENGTH kept after)
  set(left ${kept})
  if(after EQUAL before)
    break()
  endif()
endwhile()

# Each file left includes another one left: following those includes from
# one of them comes round to a file already passed, which closes a loop.
set(loops "")
foreach(start IN LISTS left)
  if(shown_${start})
    continue()
  endif()
  set(walk "")
  set(at ${start})
  while(NOT shown_${at})
    list(APPEND walk ${at})
    set(shown_${at} TRUE)
    foreach(target IN LISTS edges_${at})
      if(left_${target})
        set(at ${target})
        break()
      endif()
    endforeach()
  endwhile()
  # A walk that runs into an earlier walk's files leads to a loop shown already.
  list(FIND walk ${at} first)
  if(first EQUAL -1)
    continue()
  endif()
  list(SUBLIST walk ${first} -1 ring)
  set(text "")
  foreach(id IN LISTS ring)
    string(APPEND text "${path_${id}} -> ")
  endforeach()
  string(APPEND loops "\n  ${text}${path_${at}}")
endforeach()

if(loops)
  message(FATAL_ERROR "files that include one another in a loop:${loops}")
endif()
