#pragma once
// The chat's signals, named by what they announce; the sound player knows their files.

namespace chat {

enum class Sound {
    JoinLeave,  // a user list arrived, once per name in it
    Public,     // a public message arrived
    Private,    // a private message arrived, shown or not
};

}  // namespace chat
