# Unity build: each target's sources are compiled in batches, one translation unit per batch, so the Qt,
# standard-library and GoogleTest headers are parsed once a batch instead of once a source (about three times
# less compile time). CMake's own UNITY_BUILD writes the batches with absolute paths, which differ between
# clones and defeat the compiler cache that CI shares between them; these batches include their sources by
# paths relative to themselves. Sources a batch takes are marked HEADER_FILE_ONLY, so IDEs still list them;
# a source with compile flags of its own stays out of the batches, as with CMake's.
#
# A batch's sources share one file scope: names in one source's anonymous namespace are seen by the sources
# after it, so file-local names must not repeat within a library (the compiler says so when they do).

option(SKYDECK_UNITY "Compile each target's sources in batches (unity build)" ON)
set(SKYDECK_UNITY_BATCH 8 CACHE STRING "Sources per unity batch")

# Writes the file only when its text changes, so an unchanged batch is not compiled again.
function(_skydeck_write_if_changed path text)
  if(EXISTS ${path})
    file(READ ${path} old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE ${path} "${text}")
endfunction()

function(skydeck_unity_target target)
  get_target_property(type ${target} TYPE)
  if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(binary_dir ${target} BINARY_DIR)
  set(unity_dir ${binary_dir}/${target}_unity)
  set(members "")
  foreach(src IN LISTS sources)
    if(NOT src MATCHES "\\.cpp$" OR src MATCHES "\\$<")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE abs)
    cmake_path(IS_PREFIX CMAKE_SOURCE_DIR ${abs} NORMALIZE in_tree)
    # A source with flags of its own (-O3, -ffp-contract=off ...) is compiled alone, with them.
    set(own_flags FALSE)
    foreach(property SKIP_UNITY_BUILD_INCLUSION COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS
                     INCLUDE_DIRECTORIES)
      get_source_file_property(value ${abs} TARGET_DIRECTORY ${target} ${property})
      if(value)
        set(own_flags TRUE)
      endif()
    endforeach()
    if(in_tree AND NOT own_flags)
      list(APPEND members ${abs})
    endif()
  endforeach()
  list(LENGTH members n)
  if(n LESS 2)
    return()  # nothing to gain: a single source stays as it is
  endif()
  set(batches "")
  set(text "")
  set(count 0)
  foreach(abs IN LISTS members)
    file(RELATIVE_PATH rel ${unity_dir} ${abs})
    string(APPEND text "#include \"${rel}\"\n")
    math(EXPR count "${count} + 1")
    math(EXPR n "${n} - 1")
    if(count EQUAL SKYDECK_UNITY_BATCH OR n EQUAL 0)
      list(LENGTH batches index)
      _skydeck_write_if_changed(${unity_dir}/unity_${index}.cpp "${text}")
      list(APPEND batches ${unity_dir}/unity_${index}.cpp)
      set(text "")
      set(count 0)
    endif()
  endforeach()
  set_source_files_properties(${members} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
  target_sources(${target} PRIVATE ${batches})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC takes a batched source for a header, and a test fixture in its anonymous namespace for a type
    # that every includer would see.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# Batches every target defined under the directory and its subdirectories; called once, after them all.
function(skydeck_unity_directory dir)
  if(NOT SKYDECK_UNITY)
    return()
  endif()
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    skydeck_unity_target(${target})
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    skydeck_unity_directory(${sub})
  endforeach()
endfunction()
