// GLFrameBufferObject and GLRenderBufferImage: a framebuffer object with what is attached to its
// colour attachment 0 and its depth attachment, and the render buffers used as such attachments.
// Only the resource cache uses them; framebuffer binds go through the holder's cache.
#pragma once

#include "Common/OpenGLHelpers/wrappers/GLResource.h"

class GLRenderBufferImage;
class GLTexture;

class GLFrameBufferObject final : public GLResource
{
public:
    GLFrameBufferObject() = default;

    // An empty framebuffer, bound once with a temporary colour texture so that drivers settle its
    // kind. The holder's texture and framebuffer bindings are as before afterwards.
    bool Create(GLContextHolder* pHolder, GLint width, GLint height, bool bFloat);

    // GL_COLOR_ATTACHMENT0 or GL_DEPTH_ATTACHMENT; texture 0 or a null render buffer detaches. An
    // attachment already in place makes no GL call, and an unbound framebuffer is bound for the
    // change and the holder's binding put back.
    bool AttachTexture(GLuint texture, GLenum attachment);
    bool AttachRenderBuffer(GLRenderBufferImage* pRenderBuffer, GLenum attachment);
    // The texture's name, and with it, unless the texture is a host's (wrapped), its size and internal
    // format, which CheckCompleatness needs to remember its verdict.
    bool AttachTexture(GLTexture& texture, GLenum attachment);

    // GL_TEXTURE_2D or GL_RENDERBUFFER for a present attachment, else 0.
    GLenum GetAttachmentType(GLenum attachment) const;
    GLuint GetColorTexture() const;
    GLRenderBufferImage* GetAttachedRenderBuffer(GLenum attachment) const;

    // After the texture's name was deleted: a record of it as attached goes, without a GL call, so that
    // a later texture given the same name is attached for real.
    void ForgetTexture(GLuint texture);

    // The target on which the holder records this framebuffer, 0 when none.
    GLenum GetBoundTarget() const;

    bool IsFloat() const { return m_bFloat; }
    GLint GetWidth() const { return m_nWidth; }
    GLint GetHeight() const { return m_nHeight; }

    // Whether the framebuffer, bound on a target of its holder, is complete; false, with no GL call,
    // when it is bound on none. GL is asked once for a configuration found complete (the attachments,
    // their objects and their images' sizes, internal formats and samples), while logging every time;
    // a configuration with a texture attached by its name alone, or a host's, is asked about every
    // time, as its image is not known.
    bool CheckCompleatness();

    // False, changing nothing, when the current context has no glDeleteFramebuffersEXT. The
    // holder forgets the framebuffer wherever it recorded it as bound.
    bool DeleteGLObject() override;

private:
    // The image of a texture attachment is known when the texture was attached as a GLTexture.
    struct Attachment
    {
        GLenum type;
        GLuint texture;
        GLRenderBufferImage* pRenderBuffer;
        GLint nTextureWidth;
        GLint nTextureHeight;
        GLint nTextureFormat; // 0: not known

        bool IsPresent() const;
        // The same object attached, whatever is known of its image.
        bool operator==(const Attachment& other) const;
    };

    // What completeness depends on, per attachment: its kind and object, and its image's size, internal
    // format and samples.
    struct Image
    {
        GLenum type;
        GLuint name;
        GLint nWidth;
        GLint nHeight;
        GLint nFormat;
        GLint nSamples;

        bool operator==(const Image& other) const;
    };
    struct Configuration
    {
        Image color;
        Image depth;

        bool operator==(const Configuration& other) const { return color == other.color && depth == other.depth; }
        bool IsKnown() const;
    };
    static Image ImageOf(const Attachment& attachment);
    Configuration CurrentConfiguration() const;

    Attachment* FindAttachment(GLenum attachment);
    const Attachment* FindAttachment(GLenum attachment) const;
    // Records the attachment and makes the GL call with attach(target), binding this framebuffer
    // for it when the holder records it nowhere.
    template <typename Attach>
    bool ChangeAttachment(GLenum attachment, const Attachment& wanted, Attach attach);

    bool m_bFloat = false;
    GLint m_nWidth = 0;
    GLint m_nHeight = 0;
    Attachment m_color = {};
    Attachment m_depth = {};
    // The last configuration GL found complete, when its images are known.
    bool m_bCompleteKnown = false;
    Configuration m_complete = {};
};

class GLRenderBufferImage final : public GLResource
{
public:
    GLRenderBufferImage() = default;

    // Single-sampled for nSamples 0, else multisampled (needs EXT_framebuffer_multisample). The
    // render buffer stays bound on GL_RENDERBUFFER: that binding is not cached.
    bool Create(GLContextHolder* pHolder, GLenum format, GLint width, GLint height, GLint nSamples);

    // Charged to the cache: bytes per pixel x samples x height x width / 1024, so a single-sampled
    // render buffer (samples 0) costs 0 KB.
    long long GetSizeKB() const;

    GLenum GetFormat() const { return m_nFormat; }
    GLint GetWidth() const { return m_nWidth; }
    GLint GetHeight() const { return m_nHeight; }
    GLint GetSamples() const { return m_nSamples; }

    bool DeleteGLObject() override;

private:
    GLenum m_nFormat = 0;
    GLint m_nWidth = 0;
    GLint m_nHeight = 0;
    GLint m_nSamples = 0;
};
