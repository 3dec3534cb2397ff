#pragma once

#include <tuple>
#include <utility>

#include "player/base_player.h"

namespace davoravevor {

template <auto Callback, typename... Args>
struct CBasePlayer::Thunk<Callback, void (*)(Args...)> {
  static void Call(Args... args) { Forward(std::tuple(args...), std::make_index_sequence<sizeof...(Args) - 1>()); }

 private:
  // The last argument is the player; the host's own user pointer takes its place.
  template <size_t... I>
  static void Forward(const std::tuple<Args...>& args, std::index_sequence<I...>) {
    CBasePlayer& player = *static_cast<CBasePlayer*>(std::get<sizeof...(I)>(args));
    const CallbackScope scope(player.handle_);
    (player.*Callback)(std::get<I>(args)...);
  }
};

}  // namespace davoravevor
