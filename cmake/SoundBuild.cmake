# The sound bank writer: a game's sound banks in the sound library's own bank
# format (Engine/Shims/Sound/BankFile.h), made from a small text description
# with sounds the tool synthesises itself, stored as WAV or Ogg Vorbis, and
# beside them the engine's bus tree and dialog wave maps; and voice data
# files from WAV. The sound tests
# make their banks with the same library part.
pkg_check_modules(SOUNDBUILD_VORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)
set(SOUNDBUILD_SOURCES ${CMAKE_SOURCE_DIR}/Engine/Tools/soundbuild/SoundDescription.cpp
                       ${CMAKE_SOURCE_DIR}/Engine/Tools/soundbuild/SoundSynth.cpp
                       ${CMAKE_SOURCE_DIR}/Engine/Tools/soundbuild/SoundBankBuild.cpp)
# The engine objects written beside the banks (bus tree, wave maps) and the
# voice data files made from WAV with the Speex encoder.
add_library(soundbuildlib STATIC ${SOUNDBUILD_SOURCES} ${CMAKE_SOURCE_DIR}/Engine/Tools/soundbuild/SoundDataFiles.cpp
            ${CMAKE_SOURCE_DIR}/Engine/Tools/soundbuild/VoiceDataFiles.cpp)
target_include_directories(soundbuildlib PUBLIC ${CMAKE_SOURCE_DIR}/Engine/Tools/soundbuild)
target_compile_options(soundbuildlib PRIVATE ${ENGINE_WARNINGS})
target_link_libraries(soundbuildlib PUBLIC GameEngineLib PkgConfig::SOUNDBUILD_VORBISENC)
add_executable(soundbuild ${CMAKE_SOURCE_DIR}/Engine/Tools/soundbuild/SoundBuild.cpp)
target_compile_options(soundbuild PRIVATE ${ENGINE_WARNINGS})
target_link_libraries(soundbuild PRIVATE soundbuildlib toolcommon)
set_target_properties(soundbuild PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
