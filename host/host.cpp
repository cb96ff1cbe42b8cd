// Stand-in host (placeholder).
