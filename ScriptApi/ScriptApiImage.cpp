// Registration of the managed engine API image.
