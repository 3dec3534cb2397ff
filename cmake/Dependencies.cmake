find_package(Threads REQUIRED)
find_package(PkgConfig)
if(NOT PKG_CONFIG_FOUND)
  message(FATAL_ERROR "pkg-config was not found. On Debian, as root: apt-get install pkgconf (or run "
                      "scripts/install-packages, which installs all that the build and the tests need).")
endif()

# Each pkg-config module, beside the Debian package that holds it. Each becomes the target PkgConfig::<module>.
set(modules
  alsa libasound2-dev
  cairo libcairo2-dev
  faad2 libfaad-dev
  inih libinih-dev
  libavcodec libavcodec-dev
  libavutil libavutil-dev
  libjpeg libjpeg62-turbo-dev
  libswscale libswscale-dev
  opencc libopencc-dev
  opencore-amrnb libopencore-amrnb-dev
  samplerate libsamplerate0-dev
  spandsp libspandsp-dev
  spdlog libspdlog-dev
  speexdsp libspeexdsp-dev
  xcb libxcb1-dev
  xcb-shm libxcb-shm0-dev
)
if(BUILD_TESTING)
  list(APPEND modules libavformat libavformat-dev)  # the fuzz target reads MP4 files back with it
endif()

set(missing_modules "")
set(missing_packages "")
while(modules)
  list(POP_FRONT modules module package)
  pkg_check_modules(${module} QUIET IMPORTED_TARGET ${module})
  if(NOT ${module}_FOUND)
    list(APPEND missing_modules ${module})
    list(APPEND missing_packages ${package})
  endif()
endwhile()

find_library(YUV_LIBRARY yuv)  # libyuv comes without a pkg-config file
if(NOT YUV_LIBRARY)
  list(APPEND missing_modules libyuv)
  list(APPEND missing_packages libyuv-dev)
endif()

if(BUILD_TESTING)
  find_package(GTest QUIET)
  if(NOT TARGET GTest::gmock)
    list(APPEND missing_modules GoogleTest)
    list(APPEND missing_packages libgtest-dev libgmock-dev)
  endif()
endif()

if(missing_modules)
  list(JOIN missing_modules ", " modules)
  list(JOIN missing_packages " " packages)
  message(FATAL_ERROR "Not found: ${modules}. On Debian, as root: apt-get install ${packages} (or run "
                      "scripts/install-packages, which installs all that the build and the tests need).")
endif()
