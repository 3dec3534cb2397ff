find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)

# Each becomes the target PkgConfig::<name>.
foreach(name IN ITEMS alsa cairo faad2 inih libavcodec libavformat libavutil libjpeg libswscale opencc opencore-amrnb
                      samplerate spandsp spdlog speexdsp xcb xcb-shm)
  pkg_check_modules(${name} REQUIRED QUIET IMPORTED_TARGET ${name})
endforeach()

find_library(YUV_LIBRARY yuv REQUIRED)  # libyuv comes without a pkg-config file
