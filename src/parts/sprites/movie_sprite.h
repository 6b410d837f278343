// Sprite kind 30: a movie in a part. The player decodes on its own thread;
// each frame the sprite installs the other of its two frame surfaces and has
// the player copy the picture due into it, or fills it with the background
// colour (in the player's packed luma and chroma, which the sprite's shader
// turns back into colours) when no picture is due. The movie's sound plays on a numbered
// channel of the sound engine, whose position clocks the pictures.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/interface.h"
#include "foundation/surface.h"
#include "parts/sprites/parts_sprite.h"
#include "parts/sprites/sprite_surface.h"

namespace riri {
class CRiriPlayer;
class CRiriEngineSound;
}  // namespace riri

namespace partsengine {

inline constexpr int32_t kMovieSpriteKind = 30;

// A part's line for a movie it did not get is told once a name until the
// name opens, for the whole run; this forgets every name told (for tests).
void ForgetUnopenedMovies();

class CMovieSprite final : public common::SuicideRefCounter<CSprite> {
public:
    CMovieSprite();
    ~CMovieSprite() override;
    CMovieSprite(const CMovieSprite&) = delete;
    CMovieSprite& operator=(const CMovieSprite&) = delete;

    int32_t GetKind() override { return kMovieSpriteKind; }
    bool IsDirty() override { return m_dirty; }
    void ClearDirty() override { m_dirty = false; }
    void Update() override { m_surface.AddToDrawList(); }
    void Draw(SDrawState& state) override;
    void SetMipmap(bool on) override;
    bool HasSprite() override { return m_surface.sprite != nullptr; }
    bool HitTest(int32_t x, int32_t y, const SDrawState& state, bool pixelTest) override;
    // The movie's picture size; 0 without a movie.
    int32_t GetWidth() override;
    int32_t GetHeight() override;
    float GetScaleX() override { return 1.0f; }
    float GetScaleY() override { return 1.0f; }
    void SuspendTexture() override;
    void ResumeTexture() override;
    // The player's clock decides the picture, not the step.
    void Advance(int32_t) override { UpdateFrame(); }
    void Restart() override {}
    bool Save(fileimage::CFileImageMaker& maker) override;
    bool Load(int32_t dataVersion, fileimage::CFileImageAnalyser& reader, bool suspended) override;
    bool DumpText(const std::string& prefix, std::string& out) override;
    bool LoadEX(int32_t componentVersion, const common::CEXTreeReader& tree, bool suspended) override;
    void CollectSprites(std::vector<dalvet::CSprite*>& list) override;

    // The file open already only rewinds. The name must pass the shared path
    // check (game folder or user data); a refused name fails as a missing
    // file does. Every failure leaves its log line and releases the movie.
    bool Open(const std::string& file, int32_t soundID, int32_t soundGroup, int32_t r, int32_t g, int32_t b);
    bool ReleaseMovie();
    void UpdateFrame();
    // Null without a movie.
    riri::CRiriPlayer* GetPlayer() const { return m_player.get(); }
    // The movie's length in milliseconds; 0 without a movie.
    int32_t GetLength() const;
    const std::string& GetFileName() const { return m_file; }
    int32_t GetSoundID() const { return m_soundID; }
    int32_t GetSoundGroup() const { return m_soundGroup; }
    CSpriteSurface& Surface() { return m_surface; }

private:
    // Open, the player charged to the innermost load's scope once its header
    // tells its size, where `charged`.
    bool OpenCharged(const std::string& file, int32_t soundID, int32_t soundGroup, int32_t r, int32_t g, int32_t b,
                     bool charged);
    bool Fail(int32_t text);
    bool CreateFrameSurfaces();
    bool FillBackground();
    // -1 without a player or at the end.
    int32_t SavedPosition() const;
    // Plays from the position; a negative one stands at the end.
    bool StartAt(int32_t position);
    void StartLoad(bool suspended);

    common::CInterfacePtr<ISurface> m_frameA;
    common::CInterfacePtr<ISurface> m_frameB;
    CSpriteSurface m_surface;
    std::string m_file;
    std::unique_ptr<riri::CRiriEngineSound> m_sound;
    std::unique_ptr<riri::CRiriPlayer> m_player;
    int32_t m_soundID = 0;
    int32_t m_soundGroup = 0;
    int32_t m_r = 0, m_g = 0, m_b = 0;
    bool m_dirty = true;
};

}  // namespace partsengine
